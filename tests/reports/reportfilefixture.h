#pragma once

// Report files for the report manager and printing tests: reports saved by
// the report engine itself, and headers written by hand with QDataStream
// following the file's header table (a newer version, no preview, a body
// that does not read).

#include "cdatafile.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "../widgets/modalhelpers.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QSizeF>

namespace ReportFileFixture {

// Presses edit (a manager's Edit button), closes the designer it opens as it
// was and returns the texts of any question asked on the way, each answered
// No; *opened tells whether a designer opened at all.
inline QStringList questionsOnClosingUnchanged(QWidget *edit, bool *opened)
{
    QStringList asked;
    *opened = false;
    ModalTest::whenModal(
        [&asked, opened](QWidget *modal) {
            *opened = true;
            ModalTest::whenModal(
                [&asked](QWidget *question) {
                    for (QLabel *label : question->findChildren<QLabel *>())
                        asked << label->text();
                    ModalTest::click(question, QStringLiteral("No"));
                },
                [](QWidget *other) { return !qobject_cast<CReportCreatorWin *>(other); });
            qobject_cast<CReportCreatorWin *>(modal)->content()->m_pCloseButton->click();
        },
        [](QWidget *modal) { return qobject_cast<CReportCreatorWin *>(modal) != nullptr; });
    QTest::mouseClick(edit, Qt::LeftButton);
    return asked;
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A report as the designer saves it: one page of size (quarter
// millimetres), with a data item showing the field fieldId unless it is
// empty, records per page perPage.
inline QByteArray savedReport(CDataFile *db, const QString &name, const QSizeF &size,
                              const QString &fieldId = QStringLiteral("title"), int perPage = 0)
{
    CReportCreatorWin window(db, nullptr, nullptr, CReportCreator::ReportMode);
    CReportPE *doc = window.content()->m_pReportPE;
    doc->reportName = name;
    doc->currentPage->setPageSize(size);
    doc->currentPage->recordsPerPage = perPage;
    if (!fieldId.isEmpty())
        doc->addDataItem(QStringLiteral("Title"), QPoint(30, 30), QSize(300, 60))->fieldId
            = fieldId;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    if (doc->save(out) < 0)
        return QByteArray();
    return bytes;
}

// The header alone, as the table gives it; body is appended as it stands.
inline QByteArray handWrittenReport(int version, const QString &name, const QImage &preview,
                                    const QByteArray &body = QByteArray())
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    out << quint32(27);
    out.writeRawData("KestrovanimbelReportFile->", 27);
    out << qint32(version) << name << qint32(1) << preview;
    out.writeRawData(body.constData(), body.size());
    return bytes;
}

} // namespace ReportFileFixture
