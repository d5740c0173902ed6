// The template canvas: building a page of 60 fields of every type with their
// rendered previews on a new canvas (nothing rendered before), switching
// from one such page to another as the editor does, and re-rendering the
// largest preview on one resize step to a size not rendered before. Prints
// medians.

#include "cappsettings.h"
#include "cdatafile.h"
#include "ctepageitem.h"
#include "formgrid.h"
#include "templatecanvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

// distinct: every value item its own size, so that no two previews are
// alike.
QVector<CDataFile::sdtype> page(int number, bool distinct = false)
{
    static const int types[] = { 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 13, 14, 15, 16 };
    QVector<CDataFile::sdtype> defs;
    for (int i = 0; i < 60; ++i) {
        CDataFile::sdtype def;
        def.type = types[i % 14];
        def.id = QStringLiteral("p%1f%2").arg(number).arg(i);
        def.title = def.id;
        def.page = number;
        const QPoint at((i % 6) * 136, (i / 6) * 48);
        def.itemPos[0] = FormGrid::packPoint(at);
        def.itemSize[0] = FormGrid::packSize(QSize(128, 16));
        def.itemPos[1] = FormGrid::packPoint(at + QPoint(0, 16));
        def.itemSize[1] = FormGrid::packSize(QSize(distinct ? 64 + 8 * i : 128, 24));
        defs.append(def);
    }
    return defs;
}

double medianMs(int runs, const std::function<void()> &work)
{
    QVector<double> times;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(runs / 2);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    CAppSettings settings;
    CDataFile db(nullptr, &settings, false);
    const QVector<CDataFile::sdtype> first = page(1);
    const QVector<CDataFile::sdtype> second = page(2);
    const auto build = [](TemplateCanvas &canvas, const QVector<CDataFile::sdtype> &defs) {
        canvas.clearItems();
        for (const CDataFile::sdtype &def : defs)
            canvas.addFieldItems(def);
    };
    const double buildMs = medianMs(7, [&] {
        TemplateCanvas fresh(&settings, &db);
        build(fresh, first);
    });
    const QVector<CDataFile::sdtype> unlike = page(3, true);
    const double unlikeMs = medianMs(7, [&] {
        TemplateCanvas fresh(&settings, &db);
        build(fresh, unlike);
    });
    TemplateCanvas canvas(&settings, &db);
    build(canvas, first);
    bool onFirst = true;
    const double switchMs = medianMs(9, [&] {
        build(canvas, onFirst ? second : first);
        onFirst = !onFirst;
    });
    // The value item of an Image List field (its title item renders
    // nothing), on a shown canvas: a hidden widget keeps its resize event
    // until it is shown, and nothing would be rendered.
    CTEPageItem *images = nullptr;
    for (CTEPageItem *item : canvas.items()) {
        if (item->type == CDataFile::TypeImageList && !item->isTitle)
            images = item;
    }
    canvas.show();
    QApplication::processEvents();
    images->resize(640, 128);
    int width = 640;
    // Each step one grid step wider: a size never rendered before.
    const double resizeMs = medianMs(21, [&] { images->resize(width += 8, 128); });
    if (images->previewImage.size() != QSize(width, 128))
        qFatal("the preview was not rendered at the new size");
    out << QStringLiteral("page of 60 fields on a new canvas: %1 ms; switching to the other page: "
                          "%2 ms (target under 300 ms each)")
               .arg(buildMs, 0, 'f', 1)
               .arg(switchMs, 0, 'f', 1)
        << Qt::endl;
    out << QStringLiteral("page of 60 fields whose previews all differ in size, new canvas: %1 ms")
               .arg(unlikeMs, 0, 'f', 1)
        << Qt::endl;
    out << QStringLiteral("640 x 128 image list preview, one resize step: %1 ms (target under "
                          "10 ms)")
               .arg(resizeMs, 0, 'f', 2)
        << Qt::endl;
    return 0;
}
