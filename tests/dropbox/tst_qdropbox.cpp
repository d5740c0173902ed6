#include "qdropbox.h"

#include <QTest>

class TstQDropbox : public QObject
{
    Q_OBJECT
private slots:
    void placeholder() {}
};

QTEST_GUILESS_MAIN(TstQDropbox)
#include "tst_qdropbox.moc"
