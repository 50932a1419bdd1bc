// Asking for folder access, one panel per folder not covered yet.
#include "core/access/FolderAccess.h"
#include "session/FolderAccessPrompt.h"
#include "tests/session/SessionRig.h"

#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::ScriptedPrompts;
using moravel::test::TempFolder;

namespace {

// Members are made in the order they stand here, so `dir` comes before `access`, whose grants file
// lies in it. The `true` makes access enforced: a folder counts as covered only once it, or one
// that holds it, has been granted.
struct Enforced {
    TempFolder dir;
    FolderAccess access{true, std::make_shared<FileStore>(dir.url("grants")), std::make_shared<SecurityScopedBookmarks>()};
    ScriptedPrompts prompts;

    QUrl folder(const QString &relative) { return QUrl::fromLocalFile(dir.makeFolder(relative)); }
    bool ask(const std::vector<QUrl> &folders) { return FolderAccessPrompt::request(prompts, access, folders, "to open it"); }
};

} // namespace

TEST(FolderAccessPrompt, theMessageNamesTheFolderAndTheReason)
{
    EXPECT_EQ(FolderAccessPrompt::message(QUrl::fromLocalFile("/media/me/Incoming"), "to open it"),
              "Moravel needs access to “Incoming” to open it. Choose it, or a folder that holds it, and click Grant Access.");
    // The path ends in a slash, yet the name must still come out as “Sorted” and not as the empty
    // part after the slash.
    EXPECT_EQ(FolderAccessPrompt::message(QUrl::fromLocalFile("/home/me/Sorted/"), "to send tracks to Keep"),
              "Moravel needs access to “Sorted” to send tracks to Keep. Choose it, or a folder that holds it, and click Grant Access.");
}

TEST(FolderAccessPrompt, nothingIsAskedForWhatIsCovered)
{
    Enforced e;
    EXPECT_TRUE(e.ask({}));
    const QUrl a = e.folder("a");
    e.access.grant({a});
    EXPECT_TRUE(e.ask({a}));
    // Neither the empty list nor the granted folder brought up a panel, so both answers came
    // without asking.
    EXPECT_TRUE(e.prompts.panels.empty());

    // Outside a sandbox everything is covered.
    TempFolder dir;
    FolderAccess open(false, std::make_shared<FileStore>(dir.url("grants")), std::make_shared<SecurityScopedBookmarks>());
    ScriptedPrompts prompts;
    EXPECT_TRUE(FolderAccessPrompt::request(prompts, open, {dir.url("x")}, "to open it"));
    EXPECT_TRUE(prompts.panels.empty());
}

TEST(FolderAccessPrompt, aFolderChosenForOneCoversTheOthersInIt)
{
    Enforced e;
    const QUrl first = e.folder("Music/first");
    const QUrl second = e.folder("Music/second");
    // The only answer scripted is the parent of both folders. Granting it for `first` covers
    // `second` too, so one panel is enough.
    e.prompts.folders.push_back(e.folder("Music"));
    EXPECT_TRUE(e.ask({first, second}));
    ASSERT_EQ(e.prompts.panels.size(), 1u);
    EXPECT_EQ(e.prompts.panels[0],
              (FolderPanel{"Moravel needs access to “first” to open it. Choose it, or a folder that holds it, and click Grant Access.",
                           "Grant Access", first, false}));
}

TEST(FolderAccessPrompt, aCancelledPanelEndsTheQuestionsAndKeepsEarlierGrants)
{
    Enforced e;
    const QUrl a = e.folder("a");
    const QUrl b = e.folder("b");
    const QUrl c = e.folder("c");
    // One answer for each folder, in the order asked; `nullopt` is the cancel. The answer for `c`
    // is there to be left over: if the questions went on, `c` would be granted and a third panel
    // recorded.
    e.prompts.folders = {a, std::nullopt, c};
    EXPECT_FALSE(e.ask({a, b, c}));
    EXPECT_EQ(e.prompts.panels.size(), 2u) << "no panel after the cancelled one";
    EXPECT_TRUE(e.access.hasAccess(a));
    EXPECT_FALSE(e.access.hasAccess(c));
}

TEST(FolderAccessPrompt, aFolderBesideTheOneAskedForIsGrantedButDoesNotCoverIt)
{
    Enforced e;
    const QUrl asked = e.folder("asked");
    const QUrl sibling = e.folder("sibling");
    // The second answer would cover the folder asked for, so a request that tried again would
    // return true. False with one panel shows that each folder gets a single question.
    e.prompts.folders = {sibling, asked};
    EXPECT_FALSE(e.ask({asked}));
    EXPECT_EQ(e.prompts.panels.size(), 1u) << "not asked again";
    EXPECT_TRUE(e.access.hasAccess(sibling));
    EXPECT_FALSE(e.access.hasAccess(asked));
}
