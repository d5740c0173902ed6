// The camera panel driven through a camera stack that serves pictures, and
// its viewfinder surface fed with frames made from pictures.
#include "aweasomecombobox.h"
#include "aweasomepushbutton.h"
#include "camera.h"
#include "cappsettings.h"
#include "ccamwidget.h"
#include "cdatafile.h"
#include "checkuserwaits.h"
#include "imagecamera.h"
#include "logcapture.h"
#include "qtcamerabackend.h"
#include "sanitizerslowdown.h"
#include "testsupport.h"
#include "userwait.h"
#include "videowidgetsurface.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QVideoSurfaceFormat>
#include <QtTest>

#include <memory>

namespace {

// Builds a solid-colour image of the given size and format; because each test picks distinct
// colours, one pixel is enough to tell which frame or still reached a widget.
QImage filled(int w, int h, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

// The first brace group holds the id, the name shown in the box and the default flag; frames are
// 64x48 in `frame` colour and stills 40x30 in `still` colour, so captureHandsTheStillOver expects
// a 40x30 green still from dev1.
ImageCamera::Device device(const QString &id, const QString &name, QColor frame, QColor still,
                           bool isDefault = false)
{
    return { { id, name, isDefault }, filled(64, 48, frame), filled(40, 30, still) };
}

// Reads the label's pixmap by value and samples its centre; an empty label yields an invalid
// QColor, so a comparison with a real colour fails instead of reading a null image.
QColor centreOf(const QLabel *label)
{
    const QImage shown = label->pixmap(Qt::ReturnByValue).toImage();
    return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

} // namespace

class tst_CCamWidget : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase; savedCaptureFileIsReadAndRemoved writes its files under this
    // home's "private" folder.
    std::unique_ptr<TestSupport::KnHome> home;
    // Shared by every panel that panel() makes.
    std::unique_ptr<CAppSettings> settings;

    // Each test gets its own panel with no parent; the unique_ptr destroys it when the test ends,
    // and destroyingStops relies on that destruction.
    std::unique_ptr<CCamWidget> panel()
    {
        return std::make_unique<CCamWidget>(settings.get(), nullptr);
    }

    // Neither device is the default; dev0 gives red frames and yellow stills, dev1 blue frames and
    // green stills, and the box lists them after "none" at indices 1 and 2.
    void twoCameras()
    {
        ImageCamera::install({ device("dev0", "Front camera", Qt::red, Qt::yellow),
                               device("dev1", "Desk camera", Qt::blue, Qt::green) });
    }

private slots:
    void initTestCase()
    {
        TestSupport::checkUserWaits();
        // Lets QSignalSpy record the QImage * argument of imageCaptured.
        qRegisterMetaType<QImage *>();
        home = std::make_unique<TestSupport::KnHome>();
        settings = std::make_unique<CAppSettings>();
    }
    // Clearing the backend factory after each test means every test installs its own camera stack
    // before it makes a panel.
    void cleanup() { CameraBackend::setFactory({}); }

    void noCamera()
    {
        // With an empty device list the box holds only "none", and neither On nor Capture reaches
        // the camera stack.
        ImageCamera::install({});
        auto cam = panel();
        QCOMPARE(cam->deviceBox()->count(), 1);
        QCOMPARE(cam->deviceBox()->itemText(0), QString("none"));
        QTest::mouseClick(cam->onButton(), Qt::LeftButton);
        QVERIFY(!cam->isRunning());
        QVERIFY(ImageCamera::last()->runningDevice().isEmpty());
        QSignalSpy captured(cam.get(), &CCamWidget::imageCaptured);
        QTest::mouseClick(cam->captureButton(), Qt::LeftButton);
        QCOMPARE(ImageCamera::last()->stillsAsked(), 0);
    }

    void twoCamerasWaitForOn()
    {
        twoCameras();
        auto cam = panel();
        // "none" plus the two devices; the box preselects index 1, yet the stack has not been
        // started until On is clicked.
        QCOMPARE(cam->deviceBox()->count(), 3);
        QCOMPARE(cam->deviceBox()->itemText(0), QString("none"));
        QCOMPARE(cam->deviceBox()->itemText(1), QString("Front camera"));
        QCOMPARE(cam->deviceBox()->itemText(2), QString("Desk camera"));
        QCOMPARE(cam->deviceBox()->currentIndex(), 1);
        QCOMPARE(ImageCamera::last()->starts(), 0);
        QVERIFY(!cam->isRunning());
        QVERIFY(cam->camera()->pixmap(Qt::ReturnByValue).isNull());

        // On starts the device the box shows, dev0, whose red frames then fill the viewfinder.
        QTest::mouseClick(cam->onButton(), Qt::LeftButton);
        QVERIFY(cam->isRunning());
        QCOMPARE(ImageCamera::last()->runningDevice(), QString("dev0"));
        QCOMPARE(centreOf(cam->camera()), QColor(Qt::red));
    }

    void chosenDeviceRuns()
    {
        twoCameras();
        auto cam = panel();
        // Choosing in the box runs that camera, not the default one.
        cam->deviceBox()->setCurrentIndex(2);
        // Setting the index alone is enough to start the camera; no click on On is involved.
        QVERIFY(cam->isRunning());
        QCOMPARE(ImageCamera::last()->runningDevice(), QString("dev1"));
        QCOMPARE(centreOf(cam->camera()), QColor(Qt::blue));
        // On runs what the box shows.
        QTest::mouseClick(cam->offButton(), Qt::LeftButton);
        QTest::mouseClick(cam->onButton(), Qt::LeftButton);
        QCOMPARE(ImageCamera::last()->runningDevice(), QString("dev1"));
        // Changing the box while running moves the stack straight to the other device.
        cam->deviceBox()->setCurrentIndex(1);
        QCOMPARE(ImageCamera::last()->runningDevice(), QString("dev0"));
        // "none" stops.
        cam->deviceBox()->setCurrentIndex(0);
        QVERIFY(!cam->isRunning());
        QVERIFY(ImageCamera::last()->runningDevice().isEmpty());
    }

    void defaultDeviceIsTheCameraChoice()
    {
        // Here dev1 is marked as default, which the camera choice follows at index 1 while the box
        // keeps its own start.
        ImageCamera::install({ device("dev0", "Front camera", Qt::red, Qt::yellow),
                               device("dev1", "Desk camera", Qt::blue, Qt::green, true) });
        auto cam = panel();
        QCOMPARE(cam->camera()->cameraIndex(), 1);
        QCOMPARE(cam->camera()->deviceActions()->checkedAction()->text(), QString("Desk camera"));
        // The box still starts on its first camera, and On runs that one.
        QTest::mouseClick(cam->onButton(), Qt::LeftButton);
        QCOMPARE(ImageCamera::last()->runningDevice(), QString("dev0"));
    }

    void captureHandsTheStillOver()
    {
        twoCameras();
        auto cam = panel();
        // The handler takes its own copy so the test still holds the image after the signal
        // returns.
        QImage received;
        connect(cam.get(), &CCamWidget::imageCaptured, this,
                [&received](QImage *img) { received = img->copy(); });
        QSignalSpy captured(cam.get(), &CCamWidget::imageCaptured);
        // Off: nothing is asked for.
        QTest::mouseClick(cam->captureButton(), Qt::LeftButton);
        // Gives any late capture a chance to arrive before the zero counts are checked.
        QTest::qWait(20);
        QCOMPARE(captured.count(), 0);
        QCOMPARE(ImageCamera::last()->stillsAsked(), 0);

        // Index 2 starts dev1, whose still is 40x30 green, as checked below.
        cam->deviceBox()->setCurrentIndex(2);
        QTest::mouseClick(cam->captureButton(), Qt::LeftButton);
        // The still arrives asynchronously, so the spy waits for it with a bounded timeout.
        QVERIFY(captured.wait(TestSupport::eventWait(5000)));
        QCOMPARE(captured.count(), 1);
        QCOMPARE(received.size(), QSize(40, 30));
        QCOMPARE(received.pixelColor(5, 5), QColor(Qt::green));
    }

    void offClearsTheViewfinder()
    {
        twoCameras();
        auto cam = panel();
        QTest::mouseClick(cam->onButton(), Qt::LeftButton);
        QVERIFY(!cam->camera()->pixmap(Qt::ReturnByValue).isNull());
        QTest::mouseClick(cam->offButton(), Qt::LeftButton);
        QVERIFY(!cam->isRunning());
        QVERIFY(ImageCamera::last()->runningDevice().isEmpty());
        QVERIFY(cam->camera()->pixmap(Qt::ReturnByValue).isNull());
        // Off also deactivates the viewfinder surface, which is why the next frame is refused.
        QVERIFY(!cam->camera()->surface()->isActive());
        // A frame after Off reaches nothing.
        QVERIFY(!ImageCamera::last()->present(filled(64, 48, Qt::white)));
        QVERIFY(cam->camera()->pixmap(Qt::ReturnByValue).isNull());
    }

    void destroyingStops()
    {
        twoCameras();
        auto cam = panel();
        QTest::mouseClick(cam->onButton(), Qt::LeftButton);
        // The QPointer turns null once the backend object is destroyed, so it can be checked after
        // the panel is gone.
        QPointer<ImageCamera> backend = ImageCamera::last();
        QVERIFY(!backend->runningDevice().isEmpty());
        cam.reset();
        QVERIFY(backend.isNull());
    }

    // At factor 100 the circle equals the scale (1.0, 0.77, 1.25); at factors 72 and 75 it becomes
    // 1.5 with left and top both set to 0; 1.5 at 125 sets left to -1, and 1.5 at 90 sets nothing
    // at all.
    void roundLook_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("factor");
        QTest::addColumn<double>("circle");
        QTest::addColumn<bool>("setScale");
        QTest::addColumn<bool>("setLeft");
        QTest::addColumn<int>("left");
        QTest::addColumn<bool>("setTop");
        QTest::addColumn<int>("top");
        QTest::newRow("1.0 at 100") << 1.0 << 100 << 1.0 << true << false << 0 << false << 0;
        QTest::newRow("1.0 at 72") << 1.0 << 72 << 1.5 << true << true << 0 << true << 0;
        QTest::newRow("0.77 at 75") << 0.77 << 75 << 1.5 << true << true << 0 << true << 0;
        QTest::newRow("0.77 at 100") << 0.77 << 100 << 0.77 << true << false << 0 << true << -1;
        QTest::newRow("1.5 at 125") << 1.5 << 125 << 1.5 << true << true << -1 << false << 0;
        QTest::newRow("1.5 at 90") << 1.5 << 90 << 1.5 << false << false << 0 << false << 0;
        QTest::newRow("1.25 at 100") << 1.25 << 100 << 1.25 << true << false << 0 << true << -1;
    }
    void roundLook()
    {
        QFETCH(double, scale);
        QFETCH(int, factor);
        QFETCH(double, circle);
        QFETCH(bool, setScale);
        QFETCH(bool, setLeft);
        QFETCH(int, left);
        QFETCH(bool, setTop);
        QFETCH(int, top);
        const CCamWidget::RoundLook look = CCamWidget::roundLook(scale, factor);
        QCOMPARE(look.circle, circle);
        QCOMPARE(look.setCircleScale, setScale);
        // circleScale is only compared when the row expects it to be set.
        if (setScale)
            QCOMPARE(look.circleScale, 1.0);
        QCOMPARE(look.setLeft, setLeft);
        QCOMPARE(look.left, left);
        QCOMPARE(look.setTop, setTop);
        QCOMPARE(look.top, top);
    }

    void roundButtonsAreStyledTogether()
    {
        ImageCamera::install({});
        auto cam = panel();
        const QList<AweasomePushButton *> buttons = cam->roundButtons();
        QCOMPARE(buttons,
                 (QList<AweasomePushButton *> { cam->captureButton(), cam->onButton(),
                                                cam->offButton() }));
        // At scale 1 the button side is 60, as the off button's 60x60 geometry below confirms.
        cam->styleRoundButtons(1.0, 100);
        for (AweasomePushButton *button : buttons) {
            // Twice the button's width at scale 1.
            QCOMPARE(button->iconSize().height(), 120);
            QVERIFY(button->styleSheet().contains("border: none"));
        }
        QCOMPARE(cam->onButton()->toolTip(), QString("On"));
        QCOMPARE(cam->offButton()->toolTip(), QString("Off"));
        QCOMPARE(cam->captureButton()->toolTip(), QString("Capture"));
        QCOMPARE(cam->offButton()->geometry(), QRect(330, 55, 60, 60));
    }

    // Each row picks which error signal is emitted and the message box title it should raise.
    void errorsAreShownAndChangeNothing_data()
    {
        QTest::addColumn<bool>("captureError");
        QTest::addColumn<QString>("title");
        QTest::newRow("camera") << false << "Camera error";
        QTest::newRow("capture") << true << "Image Capture Error";
    }
    // The errors come as signals of the camera stack, also while a formula
    // pass serves the window's events: the box waits for the user, and the
    // pass's clock stands still while it is up (the user-wait check, on,
    // names no box).
    void errorsAreShownAndChangeNothing()
    {
        QFETCH(bool, captureError);
        QFETCH(QString, title);
        twoCameras();
        auto cam = panel();
        QTest::mouseClick(cam->onButton(), Qt::LeftButton);
        // A separate settings and database exist only to open a FormulaPass; this local settings
        // shadows the member.
        CAppSettings settings;
        CDataFile db(nullptr, &settings, false);
        // Collects messages of the kn.widgets category so the test can count user-wait warnings.
        const LogCapture log("kn.widgets");
        QString seenTitle;
        QString seenText;
        // Different starting values make the clock comparison fail if the closer never finds a
        // box.
        qint64 shownNs = -1;
        qint64 readNs = -2;
        // The box blocks the emitting code, so a 5 ms timer looks for the modal box, records its
        // title and text, reads the user-wait clock, waits 100 ms, reads it again, then closes the
        // box and lets the emit return.
        QTimer closer;
        closer.setInterval(5);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seenTitle = box->windowTitle();
                seenText = box->text();
                shownNs = UserWait::clockNs(0);
                QTest::qWait(100);
                readNs = UserWait::clockNs(0);
                box->close();
            }
        });
        closer.start();
        {
            // The block ends the pass as soon as the emit returns, so the box is shown while the
            // pass is active.
            const CDataFile::FormulaPass pass(&db);
            if (captureError)
                emit ImageCamera::last()->captureError("the still failed");
            else
                emit ImageCamera::last()->cameraError("the device went away");
        }
        // Equal readings mean the pass's clock did not advance during the 100 ms the box was open.
        QCOMPARE(readNs, shownNs);
        QCOMPARE(log.count(QStringLiteral("outside a UserWait")), 0);
        QCOMPARE(seenTitle, title);
        QCOMPARE(seenText,
                 captureError ? QString("the still failed") : QString("the device went away"));
        // The error leaves the camera running on dev0.
        QVERIFY(cam->isRunning());
        QCOMPARE(ImageCamera::last()->runningDevice(), QString("dev0"));
    }

    void qtMultimediaBackendRunsOnlyKnownDevices()
    {
        // A path that is no known device is refused, and takeImage and stop with nothing running
        // leave the device empty.
        QtCameraBackend backend;
        QVERIFY(!backend.start(QStringLiteral("/dev/no-such-camera"), nullptr));
        QVERIFY(backend.runningDevice().isEmpty());
        backend.takeImage();
        backend.stop();
        QVERIFY(backend.runningDevice().isEmpty());
    }

    // The asked file is red and the saved file, named with ".png" appended, is blue; takeSavedFile
    // must return the blue one and delete both, leaving the folder empty.
    void savedCaptureFileIsReadAndRemoved()
    {
        const QString folder = home->filePath("private");
        QVERIFY(QDir().mkpath(folder));
        const QString asked = folder + "/camera-1.jpg";
        const QString saved = folder + "/camera-1.jpg.png";
        QVERIFY(filled(8, 6, Qt::red).save(asked, "PNG"));
        QVERIFY(filled(8, 6, Qt::blue).save(saved, "PNG"));
        const QImage image = QtCameraBackend::takeSavedFile(asked, saved);
        QCOMPARE(image.size(), QSize(8, 6));
        QCOMPARE(image.pixelColor(1, 1), QColor(Qt::blue));
        QVERIFY(QDir(folder).isEmpty());
    }

    // The surface, fed directly.
    void surfaceFormats()
    {
        // For frames in memory the surface offers five RGB formats; for GL texture handles it
        // offers none.
        QLabel label;
        VideoWidgetSurface surface(nullptr, &label);
        QCOMPARE(surface.supportedPixelFormats(QAbstractVideoBuffer::NoHandle),
                 (QList<QVideoFrame::PixelFormat> {
                     QVideoFrame::Format_RGB32, QVideoFrame::Format_ARGB32,
                     QVideoFrame::Format_ARGB32_Premultiplied, QVideoFrame::Format_RGB565,
                     QVideoFrame::Format_RGB555 }));
        QVERIFY(surface.supportedPixelFormats(QAbstractVideoBuffer::GLTextureHandle).isEmpty());
    }

    // RGB32 and RGB565 start the surface; a zero width or a YUV 4:2:0 format refuses it.
    void surfaceStartRefuses_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pixelFormat");
        QTest::addColumn<bool>("started");
        QTest::newRow("RGB32") << QSize(320, 240) << int(QVideoFrame::Format_RGB32) << true;
        QTest::newRow("RGB565") << QSize(320, 240) << int(QVideoFrame::Format_RGB565) << true;
        QTest::newRow("empty size") << QSize(0, 240) << int(QVideoFrame::Format_RGB32) << false;
        QTest::newRow("no image format")
            << QSize(320, 240) << int(QVideoFrame::Format_YUV420P) << false;
    }
    void surfaceStartRefuses()
    {
        QFETCH(QSize, size);
        QFETCH(int, pixelFormat);
        QFETCH(bool, started);
        QWidget panel;
        panel.resize(400, 300);
        QLabel label(&panel);
        VideoWidgetSurface surface(&panel, &label);
        QCOMPARE(surface.start(QVideoSurfaceFormat(size, QVideoFrame::PixelFormat(pixelFormat))),
                 started);
        QCOMPARE(surface.isActive(), started);
    }

    // A 1280x720 frame in a 600x300 panel keeps its aspect at full height: 300*1280/720 = 533,
    // centred in the panel; in the 320x240 label it scales to 320 by 320*720/1280 = 180.
    void surfaceScalesIntoTheLabel()
    {
        QWidget panel;
        panel.resize(600, 300);
        QLabel label(&panel);
        label.setGeometry(3, 3, 320, 240);
        VideoWidgetSurface surface(&panel, &label);
        const QImage frame = filled(1280, 720, Qt::magenta);
        QVERIFY(surface.start(QVideoSurfaceFormat(frame.size(), QVideoFrame::Format_RGB32)));
        QCOMPARE(surface.targetRect().size(), QSize(533, 300));
        QCOMPARE(surface.targetRect().center(), panel.rect().center());
        QVERIFY(surface.present(QVideoFrame(frame)));
        QCOMPARE(label.pixmap(Qt::ReturnByValue).size(), QSize(320, 180));
        QCOMPARE(centreOf(&label), QColor(Qt::magenta));

        // A frame of another format stops the surface; the picture stays.
        QVERIFY(!surface.present(QVideoFrame(filled(1280, 720, Qt::cyan, QImage::Format_RGB16))));
        QCOMPARE(surface.error(), QAbstractVideoSurface::IncorrectFormatError);
        QVERIFY(!surface.isActive());
        QCOMPARE(label.pixmap(Qt::ReturnByValue).size(), QSize(320, 180));
        QCOMPARE(centreOf(&label), QColor(Qt::magenta));
        QVERIFY(surface.targetRect().isEmpty());
    }

    // The surface was started at 64x48, so a 32x24 frame is refused even though the label is large
    // enough for either.
    void surfaceRefusesAnotherSize()
    {
        QLabel label;
        label.resize(320, 240);
        VideoWidgetSurface surface(nullptr, &label);
        QVERIFY(surface.start(QVideoSurfaceFormat(QSize(64, 48), QVideoFrame::Format_RGB32)));
        QVERIFY(surface.present(QVideoFrame(filled(64, 48, Qt::red))));
        // The label's own size: the frame is shown whole, not scaled down.
        QVERIFY(!surface.present(QVideoFrame(filled(32, 24, Qt::blue))));
        QCOMPARE(surface.error(), QAbstractVideoSurface::IncorrectFormatError);
        QCOMPARE(centreOf(&label), QColor(Qt::red));
    }
};

QTEST_MAIN(tst_CCamWidget)
#include "tst_ccamwidget.moc"
