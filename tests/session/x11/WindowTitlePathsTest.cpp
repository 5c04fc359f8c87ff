// Local file paths in what a real GTK window shows the accessibility bus: its title names
// the file it edits by its path, as Mousepad's does; only the file's name may leave the
// machine.
#include "GtkFieldTarget.h"
#include "TargetProgram.h"

#include "support/Printers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

TEST(WindowTitlePaths, AFilesPathInAGtkWindowsTitleAndFieldBecomesItsName)
{
    VELMO_REQUIRE_NONE_MISSING(missingDesktop());
    VELMO_REQUIRE_NONE_MISSING(missingGtk());
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("notes.txt"));
    QFile(file).open(QIODevice::WriteOnly);
    // The tree read on a worker, as the application does.
    RealDesktop desktop(Executor::create(QStringLiteral("Velmo.Test.TreeReads")));
    GtkFieldTarget editor({"--title", file + QStringLiteral(" - Mousepad"), "--text", QStringLiteral("see ") + file});
    ASSERT_TRUE(editor.waitUntilFrontmost(desktop.tree, desktop.treeReads));

    // A session's start reads the context with the selection.
    desktop.selectedText();
    const FocusedContext context = desktop.service.captureContext();
    EXPECT_EQ(context.value("windowTitle"), QStringLiteral("notes.txt - Mousepad"));
    EXPECT_EQ(context.value("existingText"), QStringLiteral("see notes.txt"));
    EXPECT_TRUE(context.value("parentChain").contains(QStringLiteral("notes.txt - Mousepad")))
        << context.value("parentChain").toStdString();
    for (auto it = context.cbegin(); it != context.cend(); ++it)
        EXPECT_FALSE(it.value().contains(folder.path())) << it.key().toStdString() << ": " << it.value().toStdString();
}
