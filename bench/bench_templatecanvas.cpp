// The template canvas: building a page of 60 fields of every type with their
// rendered previews, switching between two such pages, and re-rendering the
// largest preview on one resize step. Prints medians.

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

QVector<CDataFile::sdtype> page(int number)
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
        def.itemSize[1] = FormGrid::packSize(QSize(128, 24));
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
    QApplication app(argc, argv);
    QTextStream out(stdout);
    CAppSettings settings;
    CDataFile db(nullptr, &settings, false);
    TemplateCanvas canvas(&settings, &db);
    const QVector<CDataFile::sdtype> first = page(1);
    const QVector<CDataFile::sdtype> second = page(2);
    const auto build = [&](const QVector<CDataFile::sdtype> &defs) {
        canvas.clearItems();
        for (const CDataFile::sdtype &def : defs)
            canvas.addFieldItems(def);
    };
    const double buildMs = medianMs(5, [&] { build(first); });
    const double switchMs = medianMs(5, [&] {
        build(second);
        build(first);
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
    bool wide = false;
    const double resizeMs = medianMs(21, [&] { images->resize((wide = !wide) ? 648 : 640, 128); });
    out << QStringLiteral("page of 60 fields: %1 ms; switching two pages: %2 ms (target under "
                          "300 ms)")
               .arg(buildMs, 0, 'f', 1)
               .arg(switchMs, 0, 'f', 1)
        << Qt::endl;
    out << QStringLiteral("640 x 128 image list preview, one resize step: %1 ms (target under "
                          "10 ms)")
               .arg(resizeMs, 0, 'f', 2)
        << Qt::endl;
    return 0;
}
