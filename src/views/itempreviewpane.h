#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QMenu;

// What the workspace needs of the item preview pane right of the record
// list: composing its page again, its Layout menu, its details and
// statistics pages, its size, and its fast-edit panel. The preview library
// supplies the real pane (CItemPreview); the shell hands it to the workspace
// (CVirerezuz::setItemPreview), which knows it only through this class.
class ItemPreviewPane : public QWidget
{
    Q_OBJECT

public:
    explicit ItemPreviewPane(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }

    // Composes the page again for the current layout (a theme or a layout
    // style changed).
    virtual void OnTemplateChange() = 0;
    // Rebuilds the Layout menu from the database's layout strings.
    virtual void loadMenuTemplates() = 0;
    // The Layout menu; null when the pane has none.
    virtual QMenu *layoutMenu() const = 0;
    // Shows the current record's page, or the statistics panel.
    virtual void OnDetails() = 0;
    virtual void OnStat() = 0;
    // The current record's page made again from the record.
    virtual void updateDetails() = 0;
    // The statistics manager window, and the statistics computed anew.
    virtual void slotStatsDialog() = 0;
    virtual void slotStatsRefresh() = 0;
    // Lays its pages out for its size, now or msec after the last call.
    virtual void updateSize() = 0;
    virtual void updateHtmlPreivewSizeAfter(int msec) = 0;
    // The fast-edit panel is showing.
    virtual bool isFastEditActive() const = 0;
    // No record is selected: the fast-edit panel's picture empties and the
    // form it shows is hidden.
    virtual void clearFastEdit() = 0;
    // Starts what its pages need (a web engine) in short steps at the next
    // turns of the event loop, so that its first page later does not hold
    // the window up for it. Called once the open's grid is filled, or at
    // start-up with the database page up. heldUntilStarted is kept until
    // the engine's own start, the one step that holds the window longest,
    // has run (dropped at once when it ran before, and with the pane): a
    // hold on other work that would share the processors meanwhile.
    virtual void prepareView(std::shared_ptr<void> heldUntilStarted = {})
    {
        Q_UNUSED(heldUntilStarted)
    }

signals:
    // A composition of the page started.
    void signalLoadTemplate();
    // A picture in the page was clicked.
    void imageClicked(const QString &host, const QString &path);
};
