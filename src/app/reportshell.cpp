/*
 * Builds the workspace's ReportCommands once, as a direct child named reportCommands, handing it
 * the workspace's data file, settings, storage and window, and clears the workspace's reference
 * when that object is destroyed.
 */
#include "reportshell.h"

#include "cardlistrendering.h"
#include "clistwidget.h"
#include "cvirerezuz.h"
#include "reportcommands.h"

#include <QPointer>

namespace ReportShell {

ReportCommands *install(CVirerezuz &workspace)
{
    if (auto *installed = workspace.findChild<ReportCommands *>(QStringLiteral("reportCommands"),
                                                                Qt::FindDirectChildrenOnly))
        return installed;
    // The cards of the record list, drawn by the report engine.
    CardListRendering::install(workspace.listWidget(), workspace.storage());

    ReportCommands::Context ctx;
    ctx.dataFile = workspace.dataFile();
    ctx.settings = workspace.settings();
    ctx.storage = workspace.storage();
    QPointer<CListWidget> list = workspace.listWidget();
    // The grid is looked up on each call through a QPointer, so it is null once the list widget is
    // gone.
    ctx.grid = [list]() -> CDataGrid * { return list ? list->grid : nullptr; };
    ctx.window = &workspace;
    auto *commands = new ReportCommands(std::move(ctx), nullptr, &workspace);
    commands->setObjectName(QStringLiteral("reportCommands"));
    workspace.setReportCommands(commands);
    QPointer<CVirerezuz> guard(&workspace);
    // The context object and the guard both keep the reset from touching a destroyed workspace.
    QObject::connect(commands, &QObject::destroyed, &workspace, [guard] {
        if (guard)
            guard->setReportCommands(nullptr);
    });
    return commands;
}

} // namespace ReportShell
