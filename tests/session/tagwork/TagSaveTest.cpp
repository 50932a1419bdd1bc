// The tag editor's save as the editor sees it: for each file whether it was written, already
// held the values, or failed and why, so that it keeps the edits of the files that failed and
// none of the others.
#include "core/tags/TagFile.h"
#include "session/PlayerSession.h"
#include "session/tagwork/TagWrites.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FileTree.h"
#include "tests/support/Unprivileged.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace moravel;
using test::contents;
using namespace moravel::test;

namespace {

using Outcome = TagFileSave::Outcome;

// The three kinds of failure checked below share this one text, so only the TagWriteFailure beside
// it tells them apart.
const QString notWritten = "The file can’t be written, or isn’t one Moravel can tag";

// Changes that name the title and no other field. The tests use it both to seed a file and to ask
// for a save, so a seeded file holds exactly what the save asks for.
TagChanges title(const QString &text)
{
    TagChanges changes;
    changes.fields[TagField::title] = text;
    return changes;
}

// One line for each toast, such as "Saved the tags / fresh". A toast without a detail shows "-" in
// its place, and a warning ends in " / warning".
QStringList shown(PlayerSession &session)
{
    QStringList out;
    for (const Toast &t : session.toasts().toasts())
        out << t.title + " / " + t.detail.value_or("-") + (t.isWarning ? " / warning" : "");
    return out;
}

// Saves and waits for the outcome.
std::vector<TagFileSave> save(PlayerSession &session, const TagChanges &changes, const std::vector<QUrl> &urls)
{
    // Empty until the callback runs, which tells an outcome with no files from no outcome yet. If
    // the wait runs out, the failure is recorded and the caller gets an empty list.
    std::optional<std::vector<TagFileSave>> saved;
    session.saveTagEdits(changes, urls, [&](const std::vector<TagFileSave> &files) { saved = files; });
    EXPECT_TRUE(waitFor([&] { return saved.has_value(); }));
    return saved.value_or(std::vector<TagFileSave>{});
}

} // namespace

TEST(SessionTagSave, eachFileSaysWhetherItWasWrittenHeldTheValuesOrFailedAndWhy)
{
    // As root a read-only file would be written all the same; the session's threads start
    // under this, with the session.
    FilePermissionsHold permissions;
    SessionRig rig;
    // Analysis plans handed over by the session end here, with nothing done about them.
    rig.deliverPlan = [](const AnalysisPlan &) {};
    PlayerSession &s = rig.start();
    const QString fresh = taggableFile(rig.dir, AudioFormat::flac, "fresh");
    const QString held = taggableFile(rig.dir, AudioFormat::mp3, "held");
    // Written to disk before the tracks are loaded, with the very title saved below: this is what
    // makes the file come out as alreadyHeld.
    TagFile::write(title("Night Drive"), QUrl::fromLocalFile(held));
    const QString locked = taggableFile(rig.dir, AudioFormat::mp3, "locked");
    // Reading is still allowed, so the failure expected is notSaved and not unreadable.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Named as FLAC, but 4096 times "x" lacks the marker a FLAC stream begins with, so there are
    // no tags to read.
    const QString junk = rig.dir.write("junk.flac", QByteArray(4096, 'x'));
    loadTracks(s, {fileTrack(fresh, 0), fileTrack(held, 1), fileTrack(locked, 2), fileTrack(junk, 3)});
    // Taken after the seeding write, so a difference later could come only from the save.
    const QByteArray heldBytes = contents(held);

    // In the order given, which is not the list's.
    const std::vector<TagFileSave> saved = save(s, title("Night Drive"),
                                                {QUrl::fromLocalFile(junk), QUrl::fromLocalFile(locked),
                                                 QUrl::fromLocalFile(held), QUrl::fromLocalFile(fresh)});
    EXPECT_EQ(saved, (std::vector<TagFileSave>{
                         {QUrl::fromLocalFile(junk), Outcome::failed, notWritten, TagWriteFailure::unreadable},
                         {QUrl::fromLocalFile(locked), Outcome::failed, notWritten, TagWriteFailure::notSaved},
                         {QUrl::fromLocalFile(held), Outcome::alreadyHeld, {}, std::nullopt},
                         {QUrl::fromLocalFile(fresh), Outcome::written, {}, std::nullopt},
                     }));
    // Read back from the file itself, since the outcome alone would not show that the title
    // reached the disk.
    EXPECT_EQ(TagFile::read(QUrl::fromLocalFile(fresh), false).value(TagField::title), QString("Night Drive"));
    EXPECT_EQ(contents(held), heldBytes) << "a file that held the values is not written";
    // The save of four files makes a single undo step.
    ASSERT_EQ(s.history().undoStack().size(), 1u);
    const auto *step = s.history().undoStack().back().as<UndoStep::Tags>();
    ASSERT_TRUE(step);
    ASSERT_EQ(step->entries.size(), 1u) << "the step holds what was written, nothing else";
    EXPECT_EQ(step->entries.front().url, QUrl::fromLocalFile(fresh));
    // The written file is named, the two failures are counted together in one warning, and the
    // file that already held the title is not mentioned.
    EXPECT_EQ(shown(s), QStringList({"Saved the tags / fresh",
                                     "Couldn’t save the tags in 2 files / The file can’t be written, or isn’t one "
                                     "Moravel can tag / warning"}));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
}

TEST(SessionTagSave, aSaveWhereEveryFileHeldTheValuesEndsWithNothingLeftToSave)
{
    SessionRig rig;
    rig.deliverPlan = [](const AnalysisPlan &) {};
    PlayerSession &s = rig.start();
    const QString a = taggableFile(rig.dir, AudioFormat::flac, "a");
    const QString b = taggableFile(rig.dir, AudioFormat::m4a, "b");
    // Seeds a FLAC and an M4A file, so the comparison with the values held is tried on two tag
    // formats.
    for (const QString &path : {a, b})
        TagFile::write(title("Same"), QUrl::fromLocalFile(path));
    loadTracks(s, {fileTrack(a, 0), fileTrack(b, 1)});

    const std::vector<TagFileSave> saved = save(s, title("Same"), {QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    EXPECT_EQ(saved, (std::vector<TagFileSave>{{QUrl::fromLocalFile(a), Outcome::alreadyHeld, {}, std::nullopt},
                                              {QUrl::fromLocalFile(b), Outcome::alreadyHeld, {}, std::nullopt}}));
    // Nothing was written, so there is nothing an undo could take back.
    EXPECT_TRUE(s.history().undoStack().empty());
    EXPECT_TRUE(s.toasts().toasts().empty()) << "nothing to report: nothing was written and nothing failed";
    // By the time the outcome is told, the save no longer counts as pending work.
    EXPECT_EQ(s.pendingFileWork(), 0);
}

TEST(SessionTagSave, aRefusedFolderGrantFailsEveryFileForWantOfAccess)
{
    SessionRig sandboxed(true);
    PlayerSession &s = sandboxed.start();
    const QString a = taggableFile(sandboxed.dir, AudioFormat::flac, "Music/a");
    const QString b = taggableFile(sandboxed.dir, AudioFormat::flac, "Music/b");
    loadTracks(s, {fileTrack(a, 0), fileTrack(b, 1)});
    // Queued before the save, which asks while it runs. There is one answer for two files: both
    // lie in Music, so a single refusal has to fail them both.
    sandboxed.prompts.folders.push_back(std::nullopt); // the access prompt is declined

    const std::vector<TagFileSave> saved = save(s, title("Never"), {QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    // Each file still gets its own entry, in the order asked, with noAccess as the kind of
    // failure.
    EXPECT_EQ(saved, (std::vector<TagFileSave>{{QUrl::fromLocalFile(a), Outcome::failed, notWritten, TagWriteFailure::noAccess},
                                              {QUrl::fromLocalFile(b), Outcome::failed, notWritten, TagWriteFailure::noAccess}}));
}
