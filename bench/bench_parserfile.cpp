// Loading the parser: a 2 MB parser file of 300 sections whose local and
// resource copies have equal versions, so every load reads both and writes
// the local copy anew, against a bare QDataStream read of the same file plus
// a QFile::copy of it (the reference), alternating in the same run. Prints
// the medians and their ratio (the load should stay within 1.5x).
//
// Usage: bench_parserfile [--runs N]

#include "benchstats.h"
#include "cparsertools.h"
#include "parserfixtures.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

QByteArray bigParser()
{
    QList<Section> sections;
    // 300 sections of 7 pieces of about 1 KB each: about 2 MB of UTF-16.
    const QString piece = QStringLiteral("var x = ROdozo.strMid(text, 1, 5);\n").repeated(14);
    for (int i = 0; i < 300; ++i) {
        QStringList pieces;
        for (int k = 0; k < 7; ++k)
            pieces.append(piece + QString::number(k));
        sections.append({ QStringLiteral("Section%1").arg(i), pieces });
    }
    return parserFileBytes(sections, 0x00707273, 2, -1, QStringLiteral("2024.01"));
}

// The reference: what any loader must do at least.
int bareRead(const QString &path, const QString &copyTo)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QDataStream in(&file);
    in.setVersion(12);
    qint32 magic = 0, format = 0, count = 0;
    QString version, name;
    in >> magic >> format >> version >> name >> count;
    int pieces = 0;
    for (qint32 i = 0; i < count; ++i) {
        QString section;
        QStringList list;
        in >> section >> list;
        pieces += list.size();
    }
    file.close();
    QFile::remove(copyTo);
    QFile::copy(path, copyTo);
    return pieces;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--runs"));
    const int runs = at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 15;

    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("local/"));
    const QString resource = dir.filePath(QStringLiteral("res/"));
    QDir().mkpath(local);
    QDir().mkpath(resource);
    const QByteArray bytes = bigParser();
    for (const QString &folder : { local, resource }) {
        QFile file(folder + QStringLiteral("parser.prs"));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }

    QVector<double> loads, references;
    int sink = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const scriptStruct parser = CParserTools::loadParsers(local, resource);
        loads.append(timer.nsecsElapsed() / 1e6);
        sink += parser.sections.size();

        timer.restart();
        sink += bareRead(resource + QStringLiteral("parser.prs"),
                         dir.filePath(QStringLiteral("copy.prs")));
        references.append(timer.nsecsElapsed() / 1e6);
    }
    QTextStream out(stdout);
    const double load = median(loads);
    const double reference = median(references);
    out << "parser file: " << bytes.size() << " bytes, 300 sections, " << runs << " runs\n";
    out << "loadParsers (both copies read, local written): " << load << " ms\n";
    out << "reference (QDataStream read + QFile::copy):     " << reference << " ms\n";
    out << "ratio: " << (reference > 0 ? load / reference : 0) << " (target at most 1.5)\n";
    return sink > 0 ? 0 : 1;
}
