#pragma once

// A database with one field of every type for the designer tests, and a
// helper that answers the designer's modal dialogs as they come up.

#include "cappsettings.h"
#include "cdatafile.h"
#include "creportcreator.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

struct DesignerFixture
{
    std::unique_ptr<TestSupport::KnHome> home;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> db;
    QString docFolder;

    // Field i has type i; the titles are "F<type>".
    static constexpr int typeCount = 17;

    static QString title(int type) { return QStringLiteral("F%1").arg(type); }
    static QString id(int type) { return QStringLiteral("f%1").arg(type); }

    bool open()
    {
        home = std::make_unique<TestSupport::KnHome>();
        if (!home->isValid())
            return false;
        settings = std::make_unique<CAppSettings>();
        CStorageSettings storeSettings;
        docFolder = home->filePath(QStringLiteral("Docs/"));
        QDir().mkpath(docFolder);
        storeSettings.setDocFolder(docFolder);
        storage = std::make_unique<CStorage>(nullptr, storeSettings);
        db = std::make_unique<CDataFile>(storage.get(), settings.get(), false);
        auto &h = db->doc.docHeader;
        for (int type = 0; type < typeCount; ++type) {
            CDataFile::sdtype def;
            def.type = type;
            def.id = id(type);
            def.title = title(type);
            h.append(def);
        }
        db->doc.docName = QStringLiteral("Everything");
        db->doc.dateFormat = QStringLiteral("dd.MM.yyyy");
        db->doc.defLine->clearFields();
        db->construcDataLine(db->doc.defLine);
        for (int i = 0; i < 3; ++i) {
            auto *record = new CDataFile::slinedata;
            db->construcDataLine(record);
            record->setStringValue(CDataFile::TypeString, QStringLiteral("Record %1").arg(i + 1),
                                   CDataFile::TypeString, id(CDataFile::TypeString));
            if (!db->doc.lines.append(record))
                qFatal("the fixture's item list refused a record");
        }
        return true;
    }

    ~DesignerFixture()
    {
        db.reset();
        storage.reset();
        settings.reset();
        home.reset();
    }
};

// Answers modal dialogs: each step runs on the next modal widget that comes
// up (checked every 5 ms) and records the texts of its labels.
class ModalAnswers : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;

    ModalAnswers()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswers::check);
        m_timer.start();
    }

    QList<Step> steps;
    QStringList seen;

    void add(Step step) { steps.append(std::move(step)); }

    // Clicks the visible button with this caption (any case).
    static bool click(QWidget *dialog, const QString &caption)
    {
        const auto buttons = dialog->findChildren<QAbstractButton *>();
        for (QAbstractButton *button : buttons)
            if (button->isVisibleTo(dialog)
                && button->text().compare(caption, Qt::CaseInsensitive) == 0) {
                button->click();
                return true;
            }
        return false;
    }

    void answer(const QString &caption)
    {
        add([caption](QWidget *w) {
            if (!click(w, caption))
                w->close();
        });
    }

private:
    void check()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last)
            return;
        m_last = modal;
        QString text;
        const auto labels = modal->findChildren<QLabel *>();
        for (QLabel *label : labels)
            text += label->text();
        seen.append(text);
        // The step runs from the event loop, so that a dialog it opens in
        // turn is answered too.
        const Step step
            = steps.isEmpty() ? Step([](QWidget *w) { w->close(); }) : steps.takeFirst();
        QPointer<QWidget> target = modal;
        QTimer::singleShot(0, this, [step, target] {
            if (target)
                step(target);
        });
    }

    QTimer m_timer;
    QPointer<QWidget> m_last;
};
