// Reading an XML reply with the parser's XML handler: a 1 MB reply of about
// 20,000 text chunks with a one-line piece per chunk, against the same number
// of QJSEngine::evaluate calls of the same text in a bare engine (the
// reference). Prints the medians of several runs and their ratio.

#include "scriptstruct.h"
#include "xmlsaxhandler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJSEngine>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr int kRuns = 7;
const QString kPiece = QStringLiteral("ROdozo.addData('last', ROdozo.currentData);");

QByteArray reply(int *chunks)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>";
    int n = 0;
    while (xml.size() < 1024 * 1024) {
        xml += "<Item><Title>A title of some forty characters here</Title></Item>";
        ++n;
    }
    xml += "</r>";
    *chunks = n;
    return xml;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    int chunks = 0;
    const QByteArray xml = reply(&chunks);

    scriptStruct parser;
    parser.sections.append(scrLangLevel { QStringLiteral("ParserXml"), { kPiece, kPiece } });
    XmlSaxHandler handler;
    handler.setScript(parser, 0);

    std::vector<double> handlerMs, bareMs;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        handler.setData(xml, RequestSearch);
        handlerMs.push_back(clock.nsecsElapsed() / 1e6);

        // The same text, with a plain object standing in for the handler.
        QJSEngine bare;
        bare.evaluate(QStringLiteral(
            "var ROdozo = { currentData: 'x', addData: function (key, value) {} };"));
        clock.restart();
        for (int i = 0; i < chunks; ++i)
            bare.evaluate(kPiece);
        bareMs.push_back(clock.nsecsElapsed() / 1e6);
    }
    const double handlerMedian = median(handlerMs);
    const double bareMedian = median(bareMs);
    out << "reply: " << xml.size() << " bytes, " << chunks << " text chunks, " << kRuns
        << " runs\n";
    out << "XML handler, one piece per chunk: median " << handlerMedian << " ms\n";
    out << "bare QJSEngine::evaluate, same count: median " << bareMedian << " ms\n";
    out << "ratio: " << handlerMedian / bareMedian << " (target at most 1.5)\n";
    return 0;
}
