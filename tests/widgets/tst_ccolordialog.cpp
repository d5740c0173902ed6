/*
 * Qt Test cases for CColorDialog in its colour-only form (second constructor argument true) and
 * its background form (false), which adds an image checkbox, an Open Image button and a 1:1 radio
 * button. Child widgets are found by the top-left corner of their geometry, and Spins collects the
 * HSV and RGB spin boxes that way. Modal runs go through runWith. Results are read from the
 * dialog's mode, color and image members or through the static editBackground.
 */
#include "aweasomecheckbox.h"
#include "aweasomespinbox.h"
#include "cappsettings.h"
#include "ccolordialog.h"
#include "cmodlabel.h"
#include "pagebackground.h"
#include "testsupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

namespace {

// Returns the first child of type T, at any depth, whose top-left within its own parent equals
// pos, or nullptr if none matches. A nested child can therefore match coordinates meant for a
// direct child.
template<typename T> T *childAt(QWidget *dialog, const QPoint &pos)
{
    const QList<T *> children = dialog->findChildren<T *>();
    for (T *child : children) {
        if (child->geometry().topLeft() == pos)
            return child;
    }
    return nullptr;
}

AweasomeSpinBox *spin(QWidget *d, int x, int y)
{
    return childAt<AweasomeSpinBox>(d, QPoint(x, y));
}

// The HSV boxes sit in the column at x 295 and the RGB boxes in the column at x 402, in rows 30
// pixels apart from y 202. A box that moves leaves its member null.
struct Spins
{
    explicit Spins(QWidget *d)
        : hue(spin(d, 295, 202))
        , saturation(spin(d, 295, 232))
        , value(spin(d, 295, 262))
        , red(spin(d, 402, 202))
        , green(spin(d, 402, 232))
        , blue(spin(d, 402, 262))
    {
    }
    AweasomeSpinBox *hue, *saturation, *value, *red, *green, *blue;
};

QPushButton *button(QWidget *dialog, const QString &text)
{
    const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

void typeInto(QSpinBox *box, int value)
{
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
}

// A move reports Qt::NoButton as the button that caused it, with `buttons` as the held state;
// press and release report the left button. Sending the event directly needs no exposed window.
void sendMouse(QWidget *w, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, w->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Runs the dialog; `during` acts on it once it is up. Whatever is still open
// afterwards is closed, so no test waits for a person.
int runWith(QDialog &dialog, const std::function<void()> &during)
{
    // A zero timer fires once exec's event loop is running. `during` runs only when the dialog is
    // the active modal, which keeps it off any other window. The loop then closes the topmost
    // modal until none is left, so exec returns even if no button was pressed. Parenting the timer
    // to the dialog drops the step if the dialog goes first.
    QTimer::singleShot(0, &dialog, [&] {
        if (QApplication::activeModalWidget() == &dialog)
            during();
        while (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    return dialog.exec();
}

} // namespace

class TestCColorDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void colorOnlyLayout();
    void greyRgbRoundTrips();
    void spectrumDragClamps();
    void valueStripDragClamps();
    void basicCellSetsColour();
    void hsvRowFillsRgbRow();
    void wideImageScaledOnLoad();
    void addImageWithoutImageWarnsAndStays();
    void groundWithImageAndMode_data();
    void groundWithImageAndMode();
    void cancelledBackgroundLeavesRecord_data();
    void cancelledBackgroundLeavesRecord();
    void acceptedBackgroundCopiesBack();

private:
    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
};

void TestCColorDialog::initTestCase()
{
    m_settings = new CAppSettings(this);
}

void TestCColorDialog::colorOnlyLayout()
{
    CColorDialog dialog(m_settings, true, nullptr);
    QCOMPARE(dialog.size(), QSize(465, 325));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Color"));
    QCOMPARE(dialog.findChildren<CModLabel *>().size(), 50);
    // Cell 1 is column 0, row 1: pure red.
    CModLabel *red = childAt<CModLabel>(&dialog, QPoint(9, 47));
    QVERIFY(red);
    QCOMPARE(QColor::fromRgba(red->cellColor), QColor(255, 0, 0));
    QVERIFY(!button(&dialog, QStringLiteral("Open Image"))->isVisibleTo(&dialog));
    // mode reads 255 before the dialog has run; OK in the colour-only form sets it to 4.
    QCOMPARE(dialog.mode, quint8(255));

    const int result = runWith(
        dialog, [&] { QTest::mouseClick(button(&dialog, QStringLiteral("OK")), Qt::LeftButton); });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialog.mode, quint8(4));
    // The start colour: hue 179, saturation and value 127.
    QCOMPARE(dialog.color, QColor::fromHsv(179, 127, 127));
}

void TestCColorDialog::greyRgbRoundTrips()
{
    CColorDialog dialog(m_settings, true, nullptr);
    // The colour is set and slotUpdate called before exec, so the typing starts from a non-grey
    // colour.
    dialog.slotSetColor(QColor(10, 200, 30));
    dialog.slotUpdate();
    runWith(dialog, [&] {
        Spins spins(&dialog);
        typeInto(spins.red, 128);
        typeInto(spins.green, 128);
        typeInto(spins.blue, 128);
        // An achromatic colour has no hue: the hue box shows 0.
        QCOMPARE(spins.hue->value(), 0);
        QCOMPARE(spins.saturation->value(), 0);
        // For grey 128, value equals the largest channel (128), and saturation is 0 because all
        // channels are equal.
        QCOMPARE(spins.value->value(), 128);
        QCOMPARE(spins.red->value(), 128);
        QTest::mouseClick(button(&dialog, QStringLiteral("OK")), Qt::LeftButton);
    });
    QCOMPARE(dialog.mode, quint8(4));
    // rgb() compares only the channels, whereas QColor's == would also compare the colour spec.
    QCOMPARE(dialog.color.rgb(), QColor(128, 128, 128).rgb());
}

void TestCColorDialog::spectrumDragClamps()
{
    CColorDialog dialog(m_settings, true, nullptr);
    dialog.show();
    CModLabel *spectrum = childAt<CModLabel>(&dialog, QPoint(229, 8));
    QVERIFY(spectrum);
    Spins spins(&dialog);
    // Pressing at (95, 93) gives hue 180 and saturation 127. Dragging past the bottom right clamps
    // to hue 359 and saturation 0, and past the top left to hue 0 and saturation 255. So hue grows
    // to the right and saturation falls toward the bottom.
    sendMouse(spectrum, QEvent::MouseButtonPress, QPoint(95, 93), Qt::LeftButton);
    QCOMPARE(spins.hue->value(), 180);
    QCOMPARE(spins.saturation->value(), 127);
    sendMouse(spectrum, QEvent::MouseMove, QPoint(500, 400), Qt::LeftButton);
    QCOMPARE(spins.hue->value(), 359);
    QCOMPARE(spins.saturation->value(), 0);
    sendMouse(spectrum, QEvent::MouseMove, QPoint(-20, -20), Qt::LeftButton);
    QCOMPARE(spins.hue->value(), 0);
    QCOMPARE(spins.saturation->value(), 255);
    sendMouse(spectrum, QEvent::MouseButtonRelease, QPoint(-20, -20), Qt::NoButton);
    // Moves after the release change nothing.
    sendMouse(spectrum, QEvent::MouseMove, QPoint(95, 93), Qt::NoButton);
    QCOMPARE(spins.hue->value(), 0);
}

void TestCColorDialog::valueStripDragClamps()
{
    CColorDialog dialog(m_settings, true, nullptr);
    dialog.show();
    CModLabel *strip = childAt<CModLabel>(&dialog, QPoint(435, 8));
    QVERIFY(strip);
    Spins spins(&dialog);
    // Below the strip, value clamps to 0, and above it to 255. Hue keeps its start of 179, so the
    // strip changes only value.
    sendMouse(strip, QEvent::MouseButtonPress, QPoint(5, 300), Qt::LeftButton);
    QCOMPARE(spins.value->value(), 0);
    sendMouse(strip, QEvent::MouseMove, QPoint(5, -50), Qt::LeftButton);
    QCOMPARE(spins.value->value(), 255);
    QCOMPARE(spins.hue->value(), 179);
}

void TestCColorDialog::basicCellSetsColour()
{
    CColorDialog dialog(m_settings, true, nullptr);
    dialog.show();
    // Basic cells lie 26 pixels apart across from x 9 and 22 pixels apart down from y 25. Column
    // 4, row 3 is at (113, 91) and holds pure blue, hue 240.
    QTest::mouseClick(childAt<CModLabel>(&dialog, QPoint(9 + 26 * 4, 25 + 22 * 3)), Qt::LeftButton);
    Spins spins(&dialog);
    QCOMPARE(spins.red->value(), 0);
    QCOMPARE(spins.green->value(), 0);
    QCOMPARE(spins.blue->value(), 255);
    QCOMPARE(spins.hue->value(), 240);
    // The swatch shows the colour.
    QLabel *swatch = childAt<QLabel>(&dialog, QPoint(229, 202));
    QVERIFY(swatch);
    QCOMPARE(swatch->pixmap(Qt::ReturnByValue).toImage().pixelColor(10, 40), QColor(0, 0, 255));
}

void TestCColorDialog::hsvRowFillsRgbRow()
{
    CColorDialog dialog(m_settings, true, nullptr);
    dialog.show();
    Spins spins(&dialog);
    // Each setValue updates the RGB row at once; hue 120 at full saturation and value 200 gives
    // (0, 200, 0).
    spins.hue->setValue(120);
    spins.saturation->setValue(255);
    spins.value->setValue(200);
    QCOMPARE(spins.red->value(), 0);
    QCOMPARE(spins.green->value(), 200);
    QCOMPARE(spins.blue->value(), 0);
}

void TestCColorDialog::wideImageScaledOnLoad()
{
    const QString path = m_home.filePath(QStringLiteral("wide.png"));
    QImage wide(2000, 500, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    QVERIFY(wide.save(path));

    CColorDialog dialog(m_settings, false, nullptr);
    dialog.imageFolder = m_home.path();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Background"));
    QString chooserFolder;
    runWith(dialog, [&] {
        auto *addImage = dialog.findChild<AweasomeCheckBox *>();
        QPushButton *open = button(&dialog, QStringLiteral("Open Image"));
        QVERIFY(!open->isEnabled());
        QTest::mouseClick(addImage, Qt::LeftButton);
        QVERIFY(open->isEnabled());
        // This step is queued before clicking Open, because that click blocks in the chooser's own
        // exec. The step then picks the saved file and accepts.
        QTimer::singleShot(0, &dialog, [&] {
            if (auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                chooserFolder = chooser->directory().absolutePath();
                chooser->selectFile(path);
                // QFileDialog::accept is protected; QDialog's is the same virtual.
                static_cast<QDialog *>(chooser)->accept();
            }
        });
        QTest::mouseClick(open, Qt::LeftButton);
        QTest::mouseClick(button(&dialog, QStringLiteral("OK")), Qt::LeftButton);
    });
    QCOMPARE(chooserFolder, QDir(m_home.path()).absolutePath());
    // The 2000×500 image, a 4:1 ratio, comes back as 1024×256 with the same ratio.
    QCOMPARE(dialog.image.size(), QSize(1024, 256));
    QCOMPARE(dialog.mode, quint8(2));
}

void TestCColorDialog::addImageWithoutImageWarnsAndStays()
{
    CColorDialog dialog(m_settings, false, nullptr);
    bool warned = false;
    bool stayedOpen = false;
    runWith(dialog, [&] {
        QTest::mouseClick(dialog.findChild<AweasomeCheckBox *>(), Qt::LeftButton);
        // Clicking OK with the box checked but no image opens a second modal, the warning. This
        // step sees it as the active modal and closes it, after which the dialog is still visible.
        QTimer::singleShot(0, &dialog, [&] {
            QWidget *box = QApplication::activeModalWidget();
            warned = box && box != &dialog;
            if (warned)
                box->close();
        });
        QTest::mouseClick(button(&dialog, QStringLiteral("OK")), Qt::LeftButton);
        stayedOpen = dialog.isVisible();
        QTest::mouseClick(button(&dialog, QStringLiteral("Cancel")), Qt::LeftButton);
    });
    QVERIFY(warned);
    QVERIFY(stayedOpen);
    QCOMPARE(dialog.mode, quint8(255));
}

void TestCColorDialog::groundWithImageAndMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("added");
    QTest::addColumn<bool>("oneToOne");
    QTest::newRow("image 1:1") << 1 << true << true;
    QTest::newRow("image fitted") << 2 << true << false;
    QTest::newRow("no image, 1:1") << 3 << false << true;
    QTest::newRow("no image, fit") << 4 << false << false;
}

void TestCColorDialog::groundWithImageAndMode()
{
    QFETCH(int, mode);
    QFETCH(bool, added);
    QFETCH(bool, oneToOne);
    background ground;
    ground.color = QColor(200, 10, 10);
    ground.image = QImage(40, 40, QImage::Format_RGB32);
    ground.image.fill(Qt::yellow);
    ground.mode = quint8(mode);
    CColorDialog dialog(m_settings, false, nullptr);
    // slotSetGround with slotUpdate sets the checkbox, Open Image, the 1:1 radio at (120, 223) and
    // the red spin from the record before exec. Pressing OK without changes must then give the
    // same mode back.
    dialog.slotSetGround(ground);
    dialog.slotUpdate();
    QCOMPARE(dialog.findChild<AweasomeCheckBox *>()->isChecked(), added);
    QCOMPARE(button(&dialog, QStringLiteral("Open Image"))->isEnabled(), added);
    QCOMPARE(childAt<QRadioButton>(&dialog, QPoint(120, 223))->isChecked(), oneToOne);
    QCOMPARE(Spins(&dialog).red->value(), 200);
    runWith(dialog,
            [&] { QTest::mouseClick(button(&dialog, QStringLiteral("OK")), Qt::LeftButton); });
    QCOMPARE(int(dialog.mode), mode);
}

void TestCColorDialog::cancelledBackgroundLeavesRecord_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << "cancel";
    QTest::newRow("escape") << "escape";
    QTest::newRow("window closed") << "close";
}

void TestCColorDialog::cancelledBackgroundLeavesRecord()
{
    QFETCH(QString, how);
    background ground;
    ground.color = QColor(1, 2, 3);
    ground.mode = 4;
    QObject frame; // the step goes with this function, should it end first
    QTimer::singleShot(0, &frame, [&] {
        auto *dialog = qobject_cast<CColorDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Clicking the red cell first leaves a pending change that must not reach the record.
        QTest::mouseClick(childAt<CModLabel>(dialog, QPoint(9, 47)), Qt::LeftButton);
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(button(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        // For the "close" row this call is how the dialog is left; for the other rows it follows
        // Cancel or Escape.
        dialog->close();
    });
    QVERIFY(!CColorDialog::editBackground(m_settings, ground, nullptr));
    QCOMPARE(ground.color, QColor(1, 2, 3));
    QCOMPARE(ground.mode, quint8(4));
}

void TestCColorDialog::acceptedBackgroundCopiesBack()
{
    background ground;
    ground.color = QColor(1, 2, 3);
    ground.image = QImage(20, 20, QImage::Format_RGB32);
    ground.image.fill(Qt::blue);
    ground.mode = 3;
    QObject frame; // the step goes with this function, should it end first
    QTimer::singleShot(0, &frame, [&] {
        auto *dialog = qobject_cast<CColorDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // OK after the red cell makes editBackground return true and copy the new colour, while
        // mode 3 and the 20×20 image come back unchanged.
        QTest::mouseClick(childAt<CModLabel>(dialog, QPoint(9, 47)), Qt::LeftButton);
        QTest::mouseClick(button(dialog, QStringLiteral("OK")), Qt::LeftButton);
        if (QApplication::activeModalWidget())
            QApplication::activeModalWidget()->close();
    });
    QVERIFY(CColorDialog::editBackground(m_settings, ground, nullptr));
    QCOMPARE(ground.color.rgb(), QColor(255, 0, 0).rgb());
    QCOMPARE(ground.mode, quint8(3));
    QCOMPARE(ground.image.size(), QSize(20, 20));
}

QTEST_MAIN(TestCColorDialog)
#include "tst_ccolordialog.moc"
