#include "aweasomeaction.h"
#include "aweasomedoublebuttonvertical.h"
#include "aweasomedropdownlist.h"
#include "aweasomemenuactionwidget.h"
#include "aweasomepopupmenucolumnar.h"
#include "aweasomepushbutton.h"
#include "ccategorylist.h"
#include "centrydlgwin.h"
#include "checkuserwaits.h"
#include "copenfiledlgwin.h"
#include "ctab.h"
#include "httptestserver.h"
#include "sanitizerslowdown.h"
#include "itemcontextmenu.h"
#include "shellworkspace.h"
#include "../widgets/modalhelpers.h"

#include "cappstyle.h"
#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

// The census of the main window's controls: every button and menu entry a
// user can reach (the left bar, the ribbon's pages, the database-manager bar,
// the category panel, every popup a control opens, the item and column
// menus) is walked as the user finds it. An enabled control must have a
// command connected and, pressed, leave something a user sees: a window, a
// changed view or document, an address handed to the browser. A control whose
// command waits for a subsystem not built yet must be disabled; so must an
// action that no container a user can open holds. A table of controls wired
// to themselves cannot see a control that never made it into the table.

namespace {

// The limit of a wait for a popup a click opens: it ends as soon as the
// popup shows, so it is met only when the program is wrong. A shorter one
// left a busy machine's popup unopened, its entries unpressable.
const int kPopupWait = TestSupport::eventWait(5000);

// Reads how many connections a signal has; the counts are the object's own
// business, which the census has to look into.
class ReceiverCount : public QObject
{
public:
    static int of(const QObject *object, const char *signal)
    {
        return static_cast<const ReceiverCount *>(object)->receivers(signal);
    }
};

// Connections that come with an action wherever it is, not with a command:
// the action's own row forwarding, its group's and every menu showing it.
int internalReceivers(const QAction *action)
{
    int count = 0;
    if (qobject_cast<const AweasomeAction *>(action))
        ++count;
    if (action->actionGroup())
        ++count;
    for (QWidget *widget : action->associatedWidgets())
        if (qobject_cast<QMenu *>(widget))
            ++count;
    return count;
}

bool hasCommand(QObject *control)
{
    if (auto *action = qobject_cast<QAction *>(control)) {
        if (action->menu())
            return true;
        return ReceiverCount::of(action, SIGNAL(triggered(bool))) > internalReceivers(action)
            || ReceiverCount::of(action, SIGNAL(toggled(bool))) > 0;
    }
    if (!qobject_cast<QAbstractButton *>(control))
        return false;
    if (ReceiverCount::of(control, SIGNAL(clicked(bool))) > 0
        || ReceiverCount::of(control, SIGNAL(pressed())) > 0
        || ReceiverCount::of(control, SIGNAL(toggled(bool))) > 0)
        return true;
    return qobject_cast<AweasomePushButton *>(control)
        && ReceiverCount::of(control, SIGNAL(mousePressEventSignal(QMouseEvent *))) > 0;
}

QString describe(QObject *control)
{
    QString text;
    if (auto *action = qobject_cast<AweasomeAction *>(control))
        text = action->text();
    else if (auto *action = qobject_cast<QAction *>(control))
        text = action->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        text = button->text().isEmpty() ? button->toolTip() : button->text();
    text = text.trimmed();
    const QString name = control->objectName();
    return QString::fromLatin1(control->metaObject()->className()) + QLatin1Char(' ')
        + (text.isEmpty() ? QStringLiteral("(no text)") : QLatin1Char('"') + text + QLatin1Char('"'))
        + (name.isEmpty() ? QString() : QStringLiteral(" #") + name);
}

bool isPopup(QWidget *widget)
{
    return widget && widget->isVisible()
        && (qobject_cast<QMenu *>(widget) || qobject_cast<AweasomePopupMenuColumnar *>(widget));
}

// A request of the program whose answer has not come yet: its answer may
// still show something. Every network manager of the program is a child of
// the application or of one of its windows.
bool requestsUnderWay()
{
    QList<QObject *> roots { QCoreApplication::instance() };
    for (QWidget *top : QApplication::topLevelWidgets())
        roots << top;
    for (QObject *root : qAsConst(roots)) {
        for (QNetworkReply *reply : root->findChildren<QNetworkReply *>())
            if (reply->isRunning())
                return true;
    }
    return false;
}

// Any other window that closes when the user clicks elsewhere (a zoom
// slider's popup).
bool isOtherPopup(QWidget *widget)
{
    return widget && widget->isVisible() && widget->isWindow()
        && widget->windowType() == Qt::Popup && !isPopup(widget);
}

QList<QWidget *> visiblePopups()
{
    QList<QWidget *> popups;
    for (QWidget *widget : QApplication::allWidgets())
        if (widget->isWindow() && isPopup(widget))
            popups << widget;
    for (QWidget *widget : QApplication::allWidgets())
        if (!widget->isWindow() && isPopup(widget) && !popups.contains(widget))
            popups << widget;
    return popups;
}

void closePopups()
{
    for (int i = 0; i < 5; ++i) {
        QList<QWidget *> popups = visiblePopups();
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (isOtherPopup(widget))
                popups << widget;
        if (popups.isEmpty())
            return;
        for (QWidget *popup : popups)
            popup->hide();
        QApplication::processEvents();
    }
}

// The controls of a popup, in the order a user sees them.
QList<QObject *> controlsOf(QWidget *popup)
{
    QList<QObject *> controls;
    if (!popup)
        return controls;
    if (auto *columnar = qobject_cast<AweasomePopupMenuColumnar *>(popup)) {
        for (AweasomeAction *action : columnar->getAweasomeActions())
            if (!action->getIsSeparator())
                controls << action;
    } else if (auto *menu = qobject_cast<QMenu *>(popup)) {
        for (QAction *action : menu->actions())
            if (!action->isSeparator() && action->isVisible())
                controls << action;
    }
    return controls;
}

} // namespace

class TstControlCensus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyControlLeadsToACommand();

public slots:
    void openUrl(const QUrl &url) { m_urls << url; }

private:
    struct Container
    {
        QString name;
        // Makes the container show; the popup it leaves open, if any.
        std::function<QWidget *()> open;
        // Its controls, asked anew each time (popups are rebuilt).
        std::function<QList<QObject *>()> controls;
    };

    // What the user sees and what the database holds, to tell a press that
    // did something from one that did nothing.
    struct Snapshot
    {
        QImage window;
        QStringList document;
        QList<QWidget *> windows;
    };

    Snapshot snapshot(QObject *pressed) const;
    QStringList documentState() const;
    bool press(QObject *control, QWidget *popup);
    // How long a press that shows nothing is looked at before it counts as
    // nothing: briefly while another try follows, at length on the last.
    enum class Look { Brief, AtLength };
    // Closes every popup and opens the container; the popup it shows.
    QWidget *reopen(const Container &container);
    // Presses the control in its container, opened first unless the caller
    // just did (*opened is what it showed, null for a page); true when
    // something a user sees happened.
    bool pressAndLook(const Container &container, int index, QString *what, Look look,
                      QWidget *const *opened = nullptr);
    void walk(const Container &container);
    QList<QObject *> buttonsUnder(QWidget *widget) const;
    QMap<QObject *, QString> waitingControls() const;
    bool keptHidden(QObject *control) const;
    bool recomputesStatistics(QObject *control) const;

    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<HttpTestServer> m_updateServer;
    ShellWorkspace m_shell;
    QList<QUrl> m_urls;
    QStringList m_modals;
    bool m_closeModals = false;
    QTimer m_modalCloser;
    QSet<QObject *> m_reached;
    QStringList m_failures;
    QStringList m_log;
    QList<Container> m_pending;
    QSet<QString> m_containerNames;
    QSet<QWidget *> m_popupsSeen;
};

void TstControlCensus::initTestCase()
{
    TestSupport::checkUserWaits();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_home = std::make_unique<TestSupport::KnHome>();
    {
        CAppSettings settings;
        settings.firstRun = false;
        QVERIFY(settings.saveSettings());
    }
    qputenv("KN_WEB_SITE_URL", "http://127.0.0.1:9/site");
    // The update server answers that the program is up to date, and its
    // parser index names no version: the start-up refresh finds nothing to
    // do, Update Scripts downloads all the same.
    m_updateServer = std::make_unique<HttpTestServer>();
    QVERIFY(m_updateServer->start());
    m_updateServer->setBody("/sknupd2.php", "60104;x");
    m_updateServer->setBody("/skn/desk-parsers/2/index.php", "x[,][,][,]parser.prs");
    qputenv("KN_UPDATE_SERVER_URL", m_updateServer->origin().toUtf8());
    for (const char *scheme : { "http", "https", "mailto", "file" })
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openUrl");
    // Every window a press opens is recorded and closed, as a user who has
    // seen it would: the first choice a dialog offers is never taken.
    m_modalCloser.setInterval(15);
    connect(&m_modalCloser, &QTimer::timeout, this, [this] {
        if (!m_closeModals)
            return;
        if (QWidget *modal = QApplication::activeModalWidget()) {
            m_modals << QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char(' ')
                    + modal->windowTitle();
            modal->close();
            return;
        }
        // The database page runs inside the workspace, not as a window.
        if (m_shell.ws) {
            auto *page = m_shell.ws->findChild<COpenFileDlgWin *>();
            if (page && page->isVisible()) {
                m_modals << QStringLiteral("database page");
                page->close();
            }
        }
    });
    m_modalCloser.start();
}

void TstControlCensus::cleanupTestCase()
{
    for (const char *scheme : { "http", "https", "mailto", "file" })
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    m_shell.window.reset();
}

// Controls whose commands wait for subsystems not built yet, with the
// subsystem: each must be disabled. None wait now: every command is built.
QMap<QObject *, QString> TstControlCensus::waitingControls() const
{
    return {};
}

// The commands that recompute the statistics panel: the ribbon's Refresh and
// the item menu's statistics of the selected or visible items.
bool TstControlCensus::recomputesStatistics(QObject *control) const
{
    CVirerezuz *ws = m_shell.ws;
    if (control == ws->ribbon()->m_pRefreshButton)
        return true;
    ItemContextMenu *menu = ws->itemMenu();
    return menu
        && (control == menu->entry(QStringLiteral("OnCalcSelectedItemsStat"))
            || control == menu->entry(QStringLiteral("OnCalcVisibleItemsStat")));
}

// Kept hidden by design: the ribbon's image buttons for Open and Save (the
// left bar has the visible ones) and the logo button. They are checked for a
// command but not counted as reachable.
bool TstControlCensus::keptHidden(QObject *control) const
{
    CTab *tab = m_shell.ws->ribbon();
    return control == tab->m_pOpenButton || control == tab->m_pSaveButton
        || control == m_shell.ws->logoButton();
}

QList<QObject *> TstControlCensus::buttonsUnder(QWidget *widget) const
{
    QList<QObject *> controls;
    if (!widget)
        return controls;
    for (QAbstractButton *button : widget->findChildren<QAbstractButton *>()) {
        // A line edit's own clear button is part of the edit, not a command.
        if (qobject_cast<QLineEdit *>(button->parentWidget()))
            continue;
        if (button->isVisibleTo(widget) || !button->isHidden())
            controls << button;
    }
    return controls;
}

QStringList TstControlCensus::documentState() const
{
    const CDataFile *db = m_shell.db;
    QStringList state;
    state << QStringLiteral("modified %1").arg(db->modified);
    state << QStringLiteral("items %1").arg(db->doc.lines.size());
    state << QStringLiteral("layout %1").arg(db->doc.curLayout);
    for (const CDataFile::sdtype &def : db->doc.docHeader)
        state << QStringLiteral("column %1 %2 %3").arg(def.id).arg(def.colAlign).arg(def.listed);
    for (const CDataFile::layoutType *layout : db->layouts)
        state << layout->name + QLatin1Char('/') + layout->templateName;
    for (auto it = db->doc.props.cbegin(); it != db->doc.props.cend(); ++it)
        state << it.key() + QLatin1Char('=') + it.value();
    const CAppSettings *settings = m_shell.ws->settings();
    state << QStringLiteral("theme %1 layout %2 scale %3")
                 .arg(settings->style->currentThemeIndex)
                 .arg(settings->workspaceLayout)
                 .arg(settings->textScale);
    return state;
}

TstControlCensus::Snapshot TstControlCensus::snapshot(QObject *pressed) const
{
    Snapshot shot;
    QWidget *window = m_shell.window.get();
    // No hover look anywhere: a press is judged by what it did, not by the
    // mouse having passed.
    m_shell.ws->leaveEvent();
    shot.window = window->grab().toImage();
    QWidget *widget = pressed ? qobject_cast<QWidget *>(pressed) : nullptr;
    if (auto *action = pressed ? qobject_cast<AweasomeAction *>(pressed) : nullptr)
        widget = action->getWidget();
    if (widget && widget->window() == window && widget->isVisible()) {
        // The pressed control's own look (checked, pressed) is not an effect.
        QWidget *outer = widget;
        if (auto *twin = qobject_cast<AweasomeDoubleButtonVertical *>(widget->parentWidget()))
            outer = twin;
        const QRect rect(outer->mapTo(window, QPoint(0, 0)), outer->size());
        QPainter painter(&shot.window);
        painter.fillRect(rect.adjusted(-2, -2, 2, 2), Qt::magenta);
    }
    shot.document = documentState();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && top != window)
            shot.windows << top;
    return shot;
}

bool TstControlCensus::press(QObject *control, QWidget *popup)
{
    if (auto *action = qobject_cast<AweasomeAction *>(control)) {
        AweasomeMenuActionWidget *row = action->getWidget();
        if (!row || !row->isVisible())
            return false;
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
        return true;
    }
    if (auto *action = qobject_cast<QAction *>(control)) {
        auto *menu = qobject_cast<QMenu *>(popup);
        const QRect rect = menu && menu->isVisible() ? menu->actionGeometry(action) : QRect();
        if (rect.isValid()) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, rect.center());
            return true;
        }
        // A submenu shown on its own may not take a click: its entry is
        // triggered as the click would.
        for (QWidget *owner : action->associatedWidgets()) {
            if (qobject_cast<QMenu *>(owner) && action->isEnabled()) {
                action->trigger();
                return true;
            }
        }
        return false;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        if (!button->isVisible())
            return false;
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        return true;
    }
    return false;
}

QWidget *TstControlCensus::reopen(const Container &container)
{
    closePopups();
    QWidget *popup = container.open();
    QTest::qWait(20);
    return popup;
}

bool TstControlCensus::pressAndLook(const Container &container, int index, QString *what,
                                    Look look, QWidget *const *opened)
{
    QWidget *popup = opened ? *opened : reopen(container);
    // Opening may rebuild the container (the column menu is made anew for
    // the column pressed): the control is looked up once it is open.
    QObject *control = container.controls().value(index);
    if (!control) {
        *what = QStringLiteral("gone when its container opened");
        return false;
    }
    m_shell.db->modified = false;
    const Snapshot before = snapshot(control);
    const int urls = m_urls.size();
    const int modals = m_modals.size();
    // A press may rebuild the popup it came from, the control with it.
    QPointer<QObject> guard(control);
    const QString controlName = describe(control);
    const bool pressed = press(control, popup);
    if (!pressed) {
        *what = QStringLiteral("could not be pressed");
        return false;
    }
    Snapshot after;
    QStringList seen;
    // What a press leaves for later comes through the events: a timer (a
    // submenu's delay, a window shown a turn later) or the answer to a
    // request. Nothing seen counts as nothing only once every timer due
    // within the look's span after the press has fired and no request is
    // under way; a busy machine makes that take longer, never shorter. A
    // clock ended the look after a fixed time, which on a busy machine
    // covered a grab or two and left the effect for the next press.
    QObject lookContext;
    bool spanPassed = false;
    QTimer::singleShot(look == Look::AtLength ? 4000 : 400, &lookContext,
                       [&spanPassed] { spanPassed = true; });
    // Bounds only a request that never ends.
    QElapsedTimer looking;
    looking.start();
    const int requestLimit = TestSupport::eventWait(30000);
    for (;;) {
        QTest::qWait(20);
        after = snapshot(guard.data());
        if (m_urls.size() > urls)
            seen << QStringLiteral("address ") + m_urls.last().toString();
        if (m_modals.size() > modals)
            seen << QStringLiteral("window ") + m_modals.mid(modals).join(QStringLiteral(", "));
        for (QWidget *top : after.windows)
            if (!before.windows.contains(top))
                seen << QStringLiteral("opened ")
                        + QString::fromLatin1(top->metaObject()->className());
        if (after.document != before.document)
            seen << QStringLiteral("document");
        if (after.window != before.window)
            seen << QStringLiteral("view");
        if (!seen.isEmpty())
            break;
        if (spanPassed && (!requestsUnderWay() || looking.elapsed() > requestLimit))
            break;
    }
    // An entry with a submenu may show something else first (its row lit),
    // and on a busy machine the submenu may come after the look: it is what
    // the entry opens, walked in its turn whether it showed yet or not.
    QList<QWidget *> shownPopups = visiblePopups();
    if (auto *entry = qobject_cast<QAction *>(guard.data())) {
        if (QMenu *sub = entry->menu()) {
            QTest::qWaitFor([sub] { return sub->isVisible(); }, TestSupport::eventWait(250));
            if (!shownPopups.contains(sub))
                shownPopups << sub;
        }
    }
    // A popup a control opened is a container of its own.
    for (QWidget *shown : qAsConst(shownPopups)) {
        // Controls without text (the carets) are told apart by their place.
        const QString name = container.name + QStringLiteral(" > ") + controlName
            + QStringLiteral(" [%1]").arg(index);
        // Each popup is walked once, from the first control found to open it.
        if (shown == popup || m_popupsSeen.contains(shown) || m_containerNames.contains(name))
            continue;
        m_popupsSeen.insert(shown);
        m_containerNames.insert(name);
        QPointer<QObject> opener(guard.data());
        const Container parent = container;
        QPointer<QWidget> menu(shown);
        m_pending.append({ name,
                           [this, parent, opener, menu]() -> QWidget * {
                               QWidget *parentPopup = parent.open();
                               QTest::qWait(20);
                               // The popup comes when the events are served; a
                               // limit only for an opener that opens nothing.
                               if (opener && press(opener, parentPopup))
                                   QTest::qWaitFor([menu] { return menu && menu->isVisible(); },
                                                   kPopupWait);
                               return menu && menu->isVisible() ? menu.data() : nullptr;
                           },
                           [menu]() { return menu ? controlsOf(menu) : QList<QObject *>(); } });
        // A submenu of it opens by pointing at its entry.
        if (auto *qmenu = qobject_cast<QMenu *>(shown)) {
            for (QAction *entry : qmenu->actions()) {
                QMenu *sub = entry->menu();
                if (!sub)
                    continue;
                if (m_popupsSeen.contains(sub))
                    continue;
                m_popupsSeen.insert(sub);
                QPointer<QMenu> subMenu(sub);
                const QString subName = name + QStringLiteral(" > ") + entry->text();
                m_containerNames.insert(subName);
                // Opened on its own where its parent opens.
                m_pending.append({ subName,
                                   [subMenu]() -> QWidget * {
                                       if (!subMenu)
                                           return nullptr;
                                       subMenu->popup(QPoint(300, 300));
                                       QTest::qWaitFor(
                                           [subMenu] { return subMenu && subMenu->isVisible(); },
                                           kPopupWait);
                                       return subMenu;
                                   },
                                   [subMenu]() {
                                       return subMenu ? controlsOf(subMenu) : QList<QObject *>();
                                   } });
            }
        }
    }
    closePopups();
    *what = seen.join(QStringLiteral("; "));
    return !seen.isEmpty();
}

void TstControlCensus::walk(const Container &container)
{
    const QMap<QObject *, QString> waiting = waitingControls();
    if (QWidget *opened = reopen(container))
        m_popupsSeen.insert(opened);
    const int count = container.controls().size();
    for (int i = 0; i < count; ++i) {
        QWidget *popup = reopen(container);
        const QList<QObject *> controls = container.controls();
        if (i >= controls.size())
            break;
        QObject *control = controls.at(i);
        m_reached.insert(control);
        const QString name = container.name + QStringLiteral(": ") + describe(control);
        const bool enabled = qobject_cast<QAction *>(control)
            ? static_cast<QAction *>(control)->isEnabled()
            : static_cast<QWidget *>(control)->isEnabled();
        if (waiting.contains(control)) {
            if (enabled)
                m_failures << name + QStringLiteral(" is enabled, but waits for the ")
                        + waiting.value(control);
            continue;
        }
        if (!enabled) {
            m_log << name + QStringLiteral(": disabled");
            continue;
        }
        if (!hasCommand(control)) {
            m_failures << name + QStringLiteral(" is enabled and has no command");
            continue;
        }
        if (recomputesStatistics(control)) {
            // Its figures show on the statistics page only, and are the
            // same while the items are: pressed here, followed through in
            // the statistics test of the workspace.
            QString what;
            pressAndLook(container, i, &what, Look::Brief, &popup);
            m_log << name + QStringLiteral(": recomputes the statistics panel");
            continue;
        }
        // A choice already made (the alignment in use, the only layout)
        // changes nothing when made again.
        auto *asAction = qobject_cast<QAction *>(control);
        const bool alreadyChosen = asAction && asAction->isCheckable() && asAction->isChecked();
        QString what;
        bool effect = pressAndLook(container, i, &what, Look::Brief, &popup);
        // A choice that is already made (the page shown, the theme in use,
        // the tree expanded) changes nothing: make a neighbouring choice
        // first.
        for (int other : { i - 1, i + 1 }) {
            if (effect)
                break;
            if (other < 0 || other >= container.controls().size())
                continue;
            QString ignored;
            pressAndLook(container, other, &ignored, Look::Brief);
            effect = pressAndLook(container, i, &what, Look::Brief);
        }
        // Only a control about to be called dead is looked at for long.
        if (!effect && !alreadyChosen)
            effect = pressAndLook(container, i, &what, Look::AtLength);
        if (!effect && alreadyChosen) {
            m_log << name + QStringLiteral(": the choice already made");
            continue;
        }
        m_log << name + QStringLiteral(": ") + (effect ? what : QStringLiteral("nothing"));
        qInfo().noquote() << m_log.last();
        if (!effect)
            m_failures << name + QStringLiteral(" left nothing a user sees (") + what
                    + QLatin1Char(')');
    }
}

void TstControlCensus::everyControlLeadsToACommand()
{
    QVERIFY(m_shell.build());
    const QString path = ShellWorkspace::writeCollection(
        m_home->filePath(QStringLiteral("db/Census.skn")), 6);
    QVERIFY(ShellWorkspace::addLayoutStyles(m_shell.ws, { QStringLiteral("Census.html") }));
    QVERIFY(m_shell.open(path));
    CVirerezuz *ws = m_shell.ws;
    CTab *tab = ws->ribbon();
    m_shell.grid()->selectRow(0);
    ws->updateControlStatus(true, false);

    const auto noPopup = []() -> QWidget * { return nullptr; };
    const auto page = [ws](AweasomePushButton *tabButton) {
        return [ws, tabButton]() -> QWidget * {
            if (ws->ribbon()->isHidden() || !tabButton->isChecked())
                tabButton->click();
            return nullptr;
        };
    };
    QList<Container> containers;
    containers.append({ QStringLiteral("left bar"), noPopup,
                        [this, ws] { return buttonsUnder(ws->leftBar()); } });
    containers.append({ QStringLiteral("category panel"), page(ws->m_pHomeButton),
                        [this, ws] { return buttonsUnder(ws->categoryList()); } });
    const struct
    {
        const char *name;
        QLabel *page;
        AweasomePushButton *button;
    } pages[] = {
        { "home page", tab->m_pPageHome, ws->m_pHomeButton },
        { "file page", tab->m_pPageFile, ws->m_pFileButton },
        { "database page", tab->m_pPageSome, ws->m_pToolsButton },
        { "tools page", tab->m_pPageTools, ws->m_pSettingButton },
        { "help page", tab->m_pPageHelp, ws->m_pHelpTabButton },
    };
    for (const auto &entry : pages) {
        QLabel *label = entry.page;
        containers.append({ QString::fromLatin1(entry.name), page(entry.button),
                            [this, label] { return buttonsUnder(label); } });
    }
    // The item menu opens on a right click on a row, the column menu on a
    // right click on the header.
    CDataGrid *grid = m_shell.grid();
    containers.append(
        { QStringLiteral("item menu"),
          [ws, grid, page]() -> QWidget * {
              page(ws->m_pHomeButton)();
              const QRect cell = grid->visualRect(grid->model()->index(0, 0));
              QTest::mousePress(grid->viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
              QTest::qWaitFor([ws] { return ws->itemMenu() && ws->itemMenu()->isVisible(); },
                              kPopupWait);
              return ws->itemMenu() && ws->itemMenu()->isVisible() ? ws->itemMenu() : nullptr;
          },
          [ws] { return ws->itemMenu() ? controlsOf(ws->itemMenu()) : QList<QObject *>(); } });
    containers.append(
        { QStringLiteral("column menu"),
          [ws, grid, page]() -> QWidget * {
              page(ws->m_pHomeButton)();
              QHeaderView *header = grid->horizontalHeader();
              // The title column: its alignment shows in its text.
              int title = 0;
              for (int k = 0; k < grid->model()->columnCount(); ++k)
                  if (grid->model()->headerData(k, Qt::Horizontal).toString()
                      == QLatin1String("TITLE"))
                      title = k;
              const QPoint at(header->sectionViewportPosition(title) + 5, header->height() / 2);
              QTest::mousePress(header->viewport(), Qt::RightButton, Qt::NoModifier, at);
              QTest::qWaitFor([ws] { return ws->columnPopup() && ws->columnPopup()->isVisible(); },
                              kPopupWait);
              return ws->columnPopup() && ws->columnPopup()->isVisible() ? ws->columnPopup()
                                                                         : nullptr;
          },
          [ws] {
              return ws->columnPopup() ? controlsOf(ws->columnPopup()) : QList<QObject *>();
          } });
    for (const Container &container : containers)
        m_containerNames.insert(container.name);

    // While the walk runs, every window a press opens is closed; so is one
    // that comes later than the press.
    m_closeModals = true;
    for (const Container &container : containers) {
        walk(container);
        while (!m_pending.isEmpty())
            walk(m_pending.takeFirst());
    }
    m_closeModals = false;
    closePopups();
    QTest::qWait(100);

    // The database-manager bar shows while the manager page runs.
    QStringList barLog;
    QTimer barCheck;
    barCheck.setInterval(20);
    connect(&barCheck, &QTimer::timeout, this, [this, ws, &barLog, &barCheck] {
        auto *manager = ws->findChild<COpenFileDlgWin *>();
        if (!manager || !manager->isVisible() || QApplication::activeModalWidget())
            return;
        barCheck.stop();
        {
            const QMap<QObject *, QString> waiting = waitingControls();
            for (QObject *control : buttonsUnder(ws->databaseManagerTopBar())) {
                m_reached.insert(control);
                auto *button = static_cast<QAbstractButton *>(control);
                const QString name = QStringLiteral("database-manager bar: ") + describe(control);
                if (waiting.contains(control)) {
                    if (button->isEnabled())
                        m_failures << name + QStringLiteral(" is enabled, but waits for the ")
                                + waiting.value(control);
                } else if (!button->isEnabled() || !button->isVisible()) {
                    m_failures << name + QStringLiteral(" cannot be pressed");
                } else if (!hasCommand(control)) {
                    m_failures << name + QStringLiteral(" is enabled and has no command");
                }
                barLog << name;
            }
            manager->close();
        }
    });
    barCheck.start();
    // Nothing to save first: the page comes up at once.
    m_shell.db->modified = false;
    ws->m_pOpenButton->click();
    QTRY_VERIFY(!barLog.isEmpty());

    // Controls kept hidden still lead somewhere.
    for (QObject *control :
         { static_cast<QObject *>(tab->m_pOpenButton), static_cast<QObject *>(tab->m_pSaveButton),
           static_cast<QObject *>(ws->logoButton()) }) {
        m_reached.insert(control);
        if (!hasCommand(control))
            m_failures << describe(control) + QStringLiteral(" (kept hidden) has no command");
    }

    // Every enabled action of the workspace must sit where a user finds it.
    const QMap<QObject *, QString> waiting = waitingControls();
    QList<QAction *> actions = ws->findChildren<QAction *>();
    if (ws->columnPopup())
        actions += ws->columnPopup()->findChildren<QAction *>();
    for (QAction *action : actions) {
        if (m_reached.contains(action) || waiting.contains(action) || !action->isEnabled()
            || action->isSeparator() || !action->isVisible())
            continue;
        // A menu's own action stands for the menu in a parent menu.
        if (auto *menu = qobject_cast<QMenu *>(action->parent()))
            if (menu->menuAction() == action)
                continue;
        if (auto *row = qobject_cast<AweasomeAction *>(action)) {
            // A row a rebuilt popup let go of is hidden for good; a row of a
            // walked popup is where the user finds it, also when the popup
            // made it anew since.
            // A row never placed in any popup is in nothing a user opens.
            QWidget *widget = row->getWidget();
            if (row->getIsSeparator() || !widget)
                continue;
            if (widget->parentWidget()
                && (widget->isHidden() || m_popupsSeen.contains(widget->parentWidget())))
                continue;
        }
        bool inWalkedMenu = false;
        for (QWidget *owner : action->associatedWidgets())
            inWalkedMenu = inWalkedMenu || m_popupsSeen.contains(owner);
        if (inWalkedMenu)
            continue;
        bool skip = false;
        for (QObject *up = action->parent(); up && !skip; up = up->parent())
            skip = qobject_cast<QLineEdit *>(up) || qobject_cast<CEntryDlgWin *>(up)
                || qobject_cast<COpenFileDlgWin *>(up) || up->inherits("QWebEnginePage")
                || up->inherits("QWebEngineView") || up->inherits("QTextEdit");
        if (!skip)
            m_failures << describe(action) + QStringLiteral(" is enabled but in nothing a user opens");
    }
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it) {
        const bool enabled = qobject_cast<QAction *>(it.key())
            ? static_cast<QAction *>(it.key())->isEnabled()
            : static_cast<QWidget *>(it.key())->isEnabled();
        if (enabled)
            m_failures << describe(it.key()) + QStringLiteral(" is enabled, but waits for the ")
                    + it.value();
    }

    QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(QLatin1Char('\n'))));
    // The walk saw the popups the issue found empty or unreachable.
    QVERIFY(m_reached.contains(tab->m_pSaveTemplateAction));
    QVERIFY(m_reached.contains(tab->m_pLayoutManagerAction));
    QVERIFY(m_reached.contains(ws->seriesButton()));
}

int main(int argc, char *argv[])
{
    // The walk presses a few hundred controls: more than QtTest's five
    // minutes a function.
    qputenv("QTEST_FUNCTION_TIMEOUT", "1500000");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstControlCensus test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_controlcensus.moc"
