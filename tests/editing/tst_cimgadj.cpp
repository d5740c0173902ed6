/*
 * Tests the Edit Image window: CImgAdjWin holds the CImgAdj widget m_pImgAdj, which takes a
 * picture by pointer, shows five pages that each select an operation, and gives a full-size result
 * and a scaled preview. The Dialog helper builds the window, sets the picture, selects the crop
 * page, shows the window and then moves to the page asked for; tests then drive sliders, buttons,
 * keys and mouse events. Because each pixel of placedPicture is fixed by its place, a crop or turn
 * is checked by reading pixels back. result is 0 after Ok and -1 after Cancel, a close, an ignored
 * key or a picture that could not be taken.
 */
#include "cappsettings.h"
#include "cimgadj.h"
#include "cimgadjwin.h"
#include "imagehelpers.h"
#include "modalhelpers.h"
#include "testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QListWidgetItem>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

#include <memory>

namespace {

// A picture whose every pixel tells its place: red x, green y, blue a mix.
QImage placedPicture(int width, int height)
{
    // RGB32 input, while results come back as ARGB32, which is why comparisons convert the source
    // first. Channels wrap at 256, so on a 300-wide picture x = 299 has red 43.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 3) % 256));
    }
    return image;
}

QImage resultImage(const CImgAdj *content)
{
    // toQImage hands back a heap picture that the unique_ptr frees; copy() makes a deep copy so
    // the returned picture does not depend on it, and a null view gives an empty image.
    const std::unique_ptr<QImage> view(content->fullResult().toQImage());
    return view ? view->copy() : QImage();
}

QImage previewImage(const CImgAdj *content)
{
    const std::unique_ptr<QImage> view(content->previewResult().toQImage());
    return view ? view->copy() : QImage();
}

QPushButton *button(QWidget *parent, const QString &text)
{
    // First push button whose text matches exactly, or null; Ok, Cancel, Crop and the rotate and
    // flip buttons are found this way.
    const auto buttons = parent->findChildren<QPushButton *>();
    for (QPushButton *candidate : buttons) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

QSlider *slider(QWidget *parent, const QString &title)
{
    // Found by object name, such as Red or Contrast.
    return parent->findChild<QSlider *>(title);
}

void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
{
    // Moves carry no button of their own and presses and releases the left one; buttons is the
    // state during the event, so a drag step is a move with LeftButton held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// An open Edit Image window on a picture, on the given page.
struct Dialog
{
    Dialog(CAppSettings *settings, const QImage &picture, int page = 0)
        : win(nullptr, nullptr, settings)
        , image(picture)
    {
        // The image member is what the content points to, so that pointer stays valid as long as
        // the Dialog lives.
        content = win.m_pImgAdj;
        content->setImage(&image);
        QListWidgetItem *crop = content->pageItem(0);
        // Crop is selected with itself as the previous page before show, so every Dialog starts
        // from the same state and other pages are entered from crop.
        content->changePage(crop, crop);
        win.show();
        if (page != 0)
            content->changePage(content->pageItem(page), crop);
    }

    // The widget position of image pixel (x, y), in the middle of its cell.
    QPoint at(int x, int y) const
    {
        QPoint origin;
        // fitScale gives widget pixels per image pixel and writes the drawn picture's top-left
        // into origin; adding 0.5 aims at the middle of the pixel, so at 2.72 image x 20 lands
        // int(20.5 × 2.72) = 55 pixels right of origin.
        const double scale = content->fitScale(&origin);
        return QPoint(origin.x() + int((x + 0.5) * scale), origin.y() + int((y + 0.5) * scale));
    }

    void drag(const QPoint &from, const QPoint &to)
    {
        // The first move without a button lets hover handling see the start point before the
        // press; the midpoint move makes the drag two steps.
        sendMouse(content, QEvent::MouseMove, from, Qt::NoButton);
        sendMouse(content, QEvent::MouseButtonPress, from, Qt::LeftButton);
        sendMouse(content, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        sendMouse(content, QEvent::MouseMove, to, Qt::LeftButton);
        sendMouse(content, QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    CImgAdjWin win;
    QImage image;
    CImgAdj *content = nullptr;
};

// Rows of the page list, top to bottom.
enum Page { CropPage = 0, RotatePage = 1, BrightnessPage = 2, RgbPage = 3, HsvPage = 4 };

} // namespace

class tst_CImgAdj : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowAndPages();
    void previewSize_data();
    void previewSize();
    void paintsPreviewInImageArea();
    void redDoublesAndZeroRestores();
    void heldSliderFollowsOnRelease();
    void greyscaleLightnessAndSepia();
    void crop_data();
    void crop();
    void cropWithoutRectangleDoesNothing();
    void edgeDragAndMove();
    void rotateTwiceThenOkGivesHalfTurn();
    void workOfPageIsKeptAcrossPages();
    void keysDoNothing_data();
    void keysDoNothing();
    void cancelAndCloseLeaveMinusOne();
    void emptyImageClosesWithCode24();

private:
    TestSupport::KnHome m_home;
    // Made in initTestCase with the test object as parent and shared by every Dialog.
    CAppSettings *m_settings = nullptr;
};

void tst_CImgAdj::initTestCase()
{
    m_settings = new CAppSettings(this);
}

// The window is fixed at 800 × 640 and starts on crop; each page row has its text and an icon and
// selects its operation, and every slider starts at 0 in the range -100 to 100.
void tst_CImgAdj::windowAndPages()
{
    Dialog dialog(m_settings, placedPicture(40, 30));
    QCOMPARE(dialog.win.windowTitle(), QStringLiteral("Edit Image"));
    QCOMPARE(dialog.win.size(), QSize(800, 640));
    QCOMPARE(dialog.win.minimumSize(), dialog.win.maximumSize());
    QCOMPARE(dialog.content->operation(), int(CImgAdj::OpCrop));
    const QStringList rows
        = { "Crop image", "Rotate and Flip", "Brightness and Contrast", "RGB", "HSV" };
    // Operation per row in page order: crop 3, rotate 4, brightness 2, RGB 0, HSV 1.
    const int operations[] = { 3, 4, 2, 0, 1 };
    for (int row = 0; row < rows.size(); ++row) {
        QCOMPARE(dialog.content->pageItem(row)->text(), rows[row]);
        QVERIFY2(!dialog.content->pageItem(row)->icon().isNull(), qPrintable(rows[row]));
        dialog.content->changePage(dialog.content->pageItem(row), nullptr);
        QCOMPARE(dialog.content->operation(), operations[row]);
    }
    for (const char *name :
         { "Red", "Green", "Blue", "Hue", "Saturation", "Lightness", "Brightness", "Contrast" }) {
        QSlider *s = slider(dialog.content, QString::fromLatin1(name));
        QVERIFY2(s, name);
        QCOMPARE(s->minimum(), -100);
        QCOMPARE(s->maximum(), 100);
        QCOMPARE(s->value(), 0);
    }
    QCOMPARE(button(dialog.content, QStringLiteral("Ok"))->geometry(), QRect(400, 610, 70, 22));
    QCOMPARE(button(dialog.content, QStringLiteral("Cancel"))->geometry(), QRect(320, 610, 70, 22));
}

// Pictures up to 800 on the longer side keep their size in the preview; larger ones shrink so the
// longer side is 800, keeping the aspect: 500 × 2000 scales by 0.4 to 200 × 800. The full result
// keeps the picture's size.
void tst_CImgAdj::previewSize_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("preview");
    QTest::newRow("small kept") << QSize(400, 300) << QSize(400, 300);
    QTest::newRow("large halved") << QSize(1600, 1200) << QSize(800, 600);
    QTest::newRow("tall") << QSize(500, 2000) << QSize(200, 800);
}

void tst_CImgAdj::previewSize()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, preview);
    Dialog dialog(m_settings, placedPicture(picture.width(), picture.height()));
    QCOMPARE(previewImage(dialog.content).size(), preview);
    QCOMPARE(resultImage(dialog.content).size(), picture);
}

// A uniform picture drawn at the fitted origin and scale shows its own colour in the middle, the
// image area around it is light grey, and the widget point (10, 30) is dark grey.
void tst_CImgAdj::paintsPreviewInImageArea()
{
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    Dialog dialog(m_settings, picture);
    const QImage shot = dialog.content->grab().toImage();
    QPoint origin;
    const double scale = dialog.content->fitScale(&origin);
    const QPoint middle = origin + QPoint(int(200 * scale), int(150 * scale));
    QCOMPARE(QColor(shot.pixel(middle)), QColor(10, 200, 30));
    // Left of the drawn picture lies the grey of the image area.
    QCOMPARE(QColor(shot.pixel(origin.x() - 3, middle.y())), QColor(230, 230, 230));
    QCOMPARE(QColor(shot.pixel(10, 30)), QColor(50, 50, 50));
}

// Red at 100 doubles red, clamped at 255, and leaves green and blue: x = 100 gives 200, x = 200
// gives 255 and x = 299 gives 86. Back at 0 the result equals the source exactly.
void tst_CImgAdj::redDoublesAndZeroRestores()
{
    const QImage picture = placedPicture(300, 20);
    Dialog dialog(m_settings, picture, RgbPage);
    slider(dialog.content, QStringLiteral("Red"))->setValue(100);
    const QImage doubled = resultImage(dialog.content);
    for (int x : { 0, 100, 127, 128, 200, 299 }) {
        const QRgb p = doubled.pixel(x, 5);
        QCOMPARE(qRed(p), qMin(255, 2 * qRed(picture.pixel(x, 5))));
        QCOMPARE(qGreen(p), qGreen(picture.pixel(x, 5)));
        QCOMPARE(qBlue(p), qBlue(picture.pixel(x, 5)));
    }
    // The 300 × 20 picture is small, so the preview has the same pixels at the same places.
    QCOMPARE(qRed(previewImage(dialog.content).pixel(100, 5)), 200);
    slider(dialog.content, QStringLiteral("Red"))->setValue(0);
    QCOMPARE(resultImage(dialog.content), picture.convertToFormat(QImage::Format_ARGB32));
}

// A 1600 × 1200 picture has a reduced preview; while the slider is held only the preview follows,
// and the full result catches up when it is released.
void tst_CImgAdj::heldSliderFollowsOnRelease()
{
    QImage picture(1600, 1200, QImage::Format_RGB32);
    picture.fill(QColor(100, 50, 20));
    Dialog dialog(m_settings, picture, RgbPage);
    QSlider *green = slider(dialog.content, QStringLiteral("Green"));
    green->setSliderDown(true);
    green->setValue(100);
    QCOMPARE(QColor(previewImage(dialog.content).pixel(10, 10)), QColor(100, 100, 20));
    QCOMPARE(QColor(resultImage(dialog.content).pixel(10, 10)), QColor(100, 50, 20));
    green->setSliderDown(false);
    QCOMPARE(QColor(resultImage(dialog.content).pixel(10, 10)), QColor(100, 100, 20));
}

void tst_CImgAdj::greyscaleLightnessAndSepia()
{
    QImage picture(3, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(200, 40, 10));
    picture.setPixel(1, 0, qRgb(0, 0, 0));
    picture.setPixel(2, 0, qRgb(30, 90, 250));
    Dialog dialog(m_settings, picture, HsvPage);
    // The second radio in the group of the first radio found turns the picture grey: Saturation
    // goes to -100 and Hue is disabled, and each grey equals the pixel's largest channel, as 200,
    // 0 and 250 show.
    dialog.content->findChild<QRadioButton *>()
        ->parentWidget()
        ->findChildren<QRadioButton *>()
        .at(1)
        ->click();
    QCOMPARE(slider(dialog.content, QStringLiteral("Saturation"))->value(), -100);
    QVERIFY(!slider(dialog.content, QStringLiteral("Hue"))->isEnabled());
    QImage grey = resultImage(dialog.content);
    QCOMPARE(QColor(grey.pixel(0, 0)), QColor(200, 200, 200));
    QCOMPARE(QColor(grey.pixel(1, 0)), QColor(0, 0, 0));
    QCOMPARE(QColor(grey.pixel(2, 0)), QColor(250, 250, 250));
    // Lightness 50: value x trunc(150 x 2.56) / 256, clamped.
    slider(dialog.content, QStringLiteral("Lightness"))->setValue(50);
    grey = resultImage(dialog.content);
    QCOMPARE(QColor(grey.pixel(0, 0)), QColor(255, 255, 255));
    QCOMPARE(QColor(grey.pixel(2, 0)), QColor(255, 255, 255));
    // At -50 the factor is trunc(50 × 2.56) = 128, so 200 becomes 100, the value the expected
    // colour writes out as 200 × 128 / 256.
    slider(dialog.content, QStringLiteral("Lightness"))->setValue(-50);
    grey = resultImage(dialog.content);
    QCOMPARE(QColor(grey.pixel(0, 0)), QColor(200 * 128 / 256, 200 * 128 / 256, 100));

    // Sepia on a grey picture keeps it grey.
    QImage greyPicture(2, 1, QImage::Format_RGB32);
    greyPicture.setPixel(0, 0, qRgb(90, 90, 90));
    greyPicture.setPixel(1, 0, qRgb(255, 255, 255));
    Dialog sepia(m_settings, greyPicture, HsvPage);
    const auto radios = sepia.content->findChildren<QRadioButton *>();
    // The third radio applies sepia with Hue 5 and Saturation -10, and a grey picture comes back
    // unchanged.
    radios.at(2)->click();
    QCOMPARE(slider(sepia.content, QStringLiteral("Hue"))->value(), 5);
    QCOMPARE(slider(sepia.content, QStringLiteral("Saturation"))->value(), -10);
    QCOMPARE(resultImage(sepia.content), greyPicture.convertToFormat(QImage::Format_ARGB32));
}

// A selection 16 image pixels wide or high is too small and leaves the picture whole; 17 × 17 is
// cut with its corner at the smaller coordinates whichever way the drag went. The size is the
// difference of the points: 20 to 37 is 17.
void tst_CImgAdj::crop_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("corner");
    QTest::newRow("16 wide is not cropped")
        << QPoint(20, 20) << QPoint(36, 40) << QSize(200, 150) << QPoint(0, 0);
    QTest::newRow("16 high is not cropped")
        << QPoint(20, 20) << QPoint(40, 36) << QSize(200, 150) << QPoint(0, 0);
    QTest::newRow("17 x 17") << QPoint(20, 30) << QPoint(37, 47) << QSize(17, 17) << QPoint(20, 30);
    QTest::newRow("right to left")
        << QPoint(37, 47) << QPoint(20, 30) << QSize(17, 17) << QPoint(20, 30);
    QTest::newRow("up and right") << QPoint(20, 47) << QPoint(37, 30) << QSize(17, 17)
                                  << QPoint(20, 30);
}

void tst_CImgAdj::crop()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QSize, size);
    QFETCH(QPoint, corner);
    const QImage picture = placedPicture(200, 150);
    Dialog dialog(m_settings, picture);
    // Drags between the middles of the two image pixels on the fitted picture.
    dialog.drag(dialog.at(from.x(), from.y()), dialog.at(to.x(), to.y()));
    button(dialog.content, QStringLiteral("Crop"))->click();
    const QImage cropped = resultImage(dialog.content);
    QCOMPARE(cropped.size(), size);
    // The 200 × 150 picture stays under 256 on both sides, so red and green name each pixel and
    // the corners prove where the cut was.
    QCOMPARE(cropped.pixel(0, 0), picture.pixel(corner));
    QCOMPARE(cropped.pixel(size.width() - 1, size.height() - 1),
             picture.pixel(corner + QPoint(size.width() - 1, size.height() - 1)));
    // Small enough that the preview is the cropped picture at full size.
    QVERIFY(previewImage(dialog.content).size() == size);
}

void tst_CImgAdj::cropWithoutRectangleDoesNothing()
{
    const QImage picture = placedPicture(60, 40);
    Dialog dialog(m_settings, picture);
    button(dialog.content, QStringLiteral("Crop"))->click();
    // Crop with no rectangle keeps the 60 × 40 picture.
    QCOMPARE(resultImage(dialog.content).size(), QSize(60, 40));
    // A press outside the drawn picture starts no rectangle.
    dialog.drag(QPoint(5, 5), dialog.at(50, 30));
    button(dialog.content, QStringLiteral("Crop"))->click();
    QCOMPARE(resultImage(dialog.content).size(), QSize(60, 40));
}

void tst_CImgAdj::edgeDragAndMove()
{
    const QImage picture = placedPicture(200, 150);
    Dialog dialog(m_settings, picture);
    dialog.drag(dialog.at(20, 30), dialog.at(60, 80));
    // The left edge: the cursor turns, and dragging it moves x1 only.
    sendMouse(dialog.content, QEvent::MouseMove, dialog.at(20, 50), Qt::NoButton);
    QCOMPARE(dialog.content->cursor().shape(), Qt::SizeHorCursor);
    // The left edge moves from 20 to 10, making the rectangle 10,30 to 60,80.
    dialog.drag(dialog.at(20, 50), dialog.at(10, 50));
    // Hovering the top edge at y = 30 gives the vertical resize cursor.
    sendMouse(dialog.content, QEvent::MouseMove, dialog.at(40, 30), Qt::NoButton);
    QCOMPARE(dialog.content->cursor().shape(), Qt::SizeVerCursor);
    // Inside: the open hand, and a drag moves the whole rectangle.
    sendMouse(dialog.content, QEvent::MouseMove, dialog.at(35, 55), Qt::NoButton);
    QCOMPARE(dialog.content->cursor().shape(), Qt::OpenHandCursor);
    // One step of 28 x 14 widget pixels at scale 2.72 moves it by 10 x 5.
    const QPoint grip = dialog.at(35, 55);
    QCOMPARE(dialog.content->fitScale(nullptr), 2.72);
    sendMouse(dialog.content, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    sendMouse(dialog.content, QEvent::MouseMove, grip + QPoint(28, 14), Qt::LeftButton);
    sendMouse(dialog.content, QEvent::MouseButtonRelease, grip + QPoint(28, 14), Qt::NoButton);
    // Outside the rectangle the cursor returns to the arrow.
    sendMouse(dialog.content, QEvent::MouseMove, dialog.at(150, 140), Qt::NoButton);
    QCOMPARE(dialog.content->cursor().shape(), Qt::ArrowCursor);
    button(dialog.content, QStringLiteral("Crop"))->click();
    const QImage cropped = resultImage(dialog.content);
    // After the 10 × 5 move the rectangle runs from 20,35 to 70,85: 50 square, with its corner at
    // source pixel (20, 35).
    QCOMPARE(cropped.size(), QSize(50, 50));
    QCOMPARE(cropped.pixel(0, 0), picture.pixel(20, 35));
}

// One turn swaps 30 × 20 to 20 × 30 in result and preview; a second turn and Ok end the run with 0
// and hide the window, and the result equals the source turned 180 degrees.
void tst_CImgAdj::rotateTwiceThenOkGivesHalfTurn()
{
    const QImage picture = placedPicture(30, 20);
    Dialog dialog(m_settings, picture, RotatePage);
    button(dialog.content, QStringLiteral("Rotate CW"))->click();
    QCOMPARE(resultImage(dialog.content).size(), QSize(20, 30));
    QCOMPARE(previewImage(dialog.content).size(), QSize(20, 30));
    button(dialog.content, QStringLiteral("Rotate CW"))->click();
    button(dialog.content, QStringLiteral("Ok"))->click();
    QCOMPARE(dialog.content->result, 0);
    QVERIFY(!dialog.win.isVisible());
    const QImage turned = resultImage(dialog.content);
    QCOMPARE(turned,
             picture.convertToFormat(QImage::Format_ARGB32).transformed(QTransform().rotate(180)));
}

// Brightness 50 lifts grey 100 to 150. Leaving the page sets its slider back to 0 but keeps 150 as
// the base of the next page, where Blue -50 halves blue to 75; Blue back at 0 restores 150, which
// Ok keeps.
void tst_CImgAdj::workOfPageIsKeptAcrossPages()
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(QColor(100, 100, 100));
    Dialog dialog(m_settings, picture, BrightnessPage);
    slider(dialog.content, QStringLiteral("Brightness"))->setValue(50);
    QCOMPARE(QColor(resultImage(dialog.content).pixel(1, 1)), QColor(150, 150, 150));
    dialog.content->changePage(dialog.content->pageItem(RgbPage), nullptr);
    QCOMPARE(slider(dialog.content, QStringLiteral("Brightness"))->value(), 0);
    // The RGB page starts from the brightened picture.
    slider(dialog.content, QStringLiteral("Blue"))->setValue(-50);
    QCOMPARE(QColor(resultImage(dialog.content).pixel(1, 1)), QColor(150, 150, 75));
    slider(dialog.content, QStringLiteral("Blue"))->setValue(0);
    button(dialog.content, QStringLiteral("Ok"))->click();
    QCOMPARE(dialog.content->result, 0);
    QCOMPARE(QColor(resultImage(dialog.content).pixel(1, 1)), QColor(150, 150, 150));
}

// Escape, Return and Enter are each tried on the window and on five buttons across the crop and
// rotate pages, 18 rows in all.
void tst_CImgAdj::keysDoNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("page");
    // The control holding the focus: the window itself, or a button.
    QTest::addColumn<QString>("focus");
    const struct
    {
        const char *name;
        int key;
    } keys[] = { { "Escape", Qt::Key_Escape },
                 { "Return", Qt::Key_Return },
                 { "Enter", Qt::Key_Enter } };
    const struct
    {
        int page;
        const char *focus;
    } targets[] = { { CropPage, "" },     { CropPage, "Ok" },          { CropPage, "Cancel" },
                    { CropPage, "Crop" }, { RotatePage, "Rotate CW" }, { RotatePage, "FlipH" } };
    for (const auto &key : keys) {
        for (const auto &target : targets) {
            // An empty focus name means the window, which the row name spells out.
            const QByteArray on = *target.focus ? QByteArray(target.focus) : QByteArray("window");
            QTest::newRow(QByteArray(key.name + QByteArray(" on ") + on).constData())
                << key.key << target.page << QString::fromLatin1(target.focus);
        }
    }
}

// A push button in a dialog presses itself on Return while it holds the
// focus, before the window could ignore the key. On the crop page a
// rectangle is drawn first, so that "Crop" pressed by the key would cut the
// picture.
void tst_CImgAdj::keysDoNothing()
{
    QFETCH(int, key);
    QFETCH(int, page);
    QFETCH(QString, focus);
    Dialog dialog(m_settings, placedPicture(60, 40), page);
    // The window must be active for setFocus to take and for the key to reach the focused button.
    dialog.win.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog.win));
    if (page == CropPage)
        dialog.drag(dialog.at(10, 5), dialog.at(40, 35));
    QWidget *target = &dialog.win;
    if (!focus.isEmpty()) {
        target = button(dialog.content, focus);
        QVERIFY(target);
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);
    }
    // The key must leave the window open, result at -1 and the picture as it was.
    const QImage before = resultImage(dialog.content);
    QTest::keyClick(target, Qt::Key(key));
    QVERIFY(dialog.win.isVisible());
    QCOMPARE(dialog.content->result, -1);
    QCOMPARE(resultImage(dialog.content), before);
}

// Cancel after an earlier Ok sets result back to -1 and hides the window; closing without any
// button also leaves -1.
void tst_CImgAdj::cancelAndCloseLeaveMinusOne()
{
    Dialog cancelled(m_settings, placedPicture(20, 20));
    button(cancelled.content, QStringLiteral("Ok"))->click();
    QCOMPARE(cancelled.content->result, 0);
    cancelled.win.show();
    button(cancelled.content, QStringLiteral("Cancel"))->click();
    QCOMPARE(cancelled.content->result, -1);
    QVERIFY(!cancelled.win.isVisible());

    Dialog closed(m_settings, placedPicture(20, 20));
    closed.win.close();
    QCOMPARE(closed.content->result, -1);
}

// An empty picture shows an Error 24 box and leaves result at -1, and the later exec returns on
// its own before the 10-second guard would close the window.
void tst_CImgAdj::emptyImageClosesWithCode24()
{
    CImgAdjWin win(nullptr, nullptr, m_settings);
    QString boxText;
    // Runs on the modal box that setImage opens: gathers the text of all its labels and closes it
    // so that the call returns.
    ModalTest::whenModal([&boxText](QWidget *box) {
        const auto labels = box->findChildren<QLabel *>();
        for (QLabel *label : labels)
            boxText += label->text();
        box->close();
    });
    QImage empty;
    win.m_pImgAdj->setImage(&empty);
    QVERIFY2(boxText.contains(QStringLiteral("Error 24: Not enough memory")), qPrintable(boxText));
    QCOMPARE(win.m_pImgAdj->result, -1);
    // The run the caller starts afterwards ends by itself.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &win, &QWidget::close);
    guard.start(10000);
    win.exec();
    // The guard still running proves that exec returned on its own and not through the timeout.
    QVERIFY(guard.isActive());
    QCOMPARE(win.m_pImgAdj->result, -1);
}

QTEST_MAIN(tst_CImgAdj)

#include "tst_cimgadj.moc"
