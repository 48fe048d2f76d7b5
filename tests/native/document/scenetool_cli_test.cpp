// The scenetool command line: dump, pack, embed, resources, remove, and the
// report of a bad document.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are, so that whole documents can be compared. A file that
// can't be opened reads as an empty string, the same as an empty file, so a comparison with ""
// does not prove that the file exists.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the command through the shell, which carries out the redirections in it, and takes the exit
// code out of the wait status. A command that ended by a signal, or could not be started, gives
// -1, which equals none of the codes 0, 1 and 2 that the tests expect.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives each test a scratch folder of its own and removes it afterwards with all it holds. The
// tests write their inputs, outputs and captured streams there, so nothing from one test is left
// for the next.
class ScenetoolCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test programs that run at the same time out of each other's
    // folders. Within one process the name repeats, which works because the tests run one after
    // another and TearDown empties the place.
    dir_ = fs::temp_directory_path() / ("scenetool_cli_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Every file under the test's folder.
  std::set<fs::path> Files() const {
    // Folders are in the set as well as files, and the walk goes down into them, so comparing two
    // sets also shows a new folder or a file made inside an existing one.
    std::set<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) files.insert(entry.path());
    return files;
  }

  const std::string tool_ = SCENETOOL_PATH;
  const fs::path fixture_ = fs::path(GLIMMER_SOURCE_DIR) / "tests/fixtures/document/every_class.bin";
  fs::path dir_;
};

// The trip goes from binary to JSON and back, and the result must match the fixture byte for byte,
// so anything the dump dropped or rounded would show. The exit codes are asserted, since the later
// steps read what the earlier commands wrote.
TEST_F(ScenetoolCommand, PackOfDumpReproducesTheDocument) {
  const fs::path json = dir_ / "doc.json";
  const fs::path packed = dir_ / "doc.bin";
  ASSERT_EQ(Shell(tool_ + " dump " + fixture_.string() + " > " + json.string()), 0);
  EXPECT_NE(ReadText(json).find("\"class\": \"DS_SlideShow_Light\""), std::string::npos);
  ASSERT_EQ(Shell(tool_ + " pack " + json.string() + " -o " + packed.string()), 0);
  EXPECT_EQ(ReadText(packed), ReadText(fixture_));
}

TEST_F(ScenetoolCommand, ABadDocumentIsReportedOnStandardErrorWithExitCode1) {
  const std::string bytes = ReadText(fixture_);
  const fs::path cut = dir_ / "cut.bin";
  // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
  // before the tool opens the file.
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  const fs::path out = dir_ / "out.txt";
  const fs::path err = dir_ / "err.txt";
  // The two streams go to separate files, because the test needs the message on one and silence on
  // the other. The first half of the document is intact, so the empty output also shows that a
  // partly read document is not printed.
  EXPECT_EQ(Shell(tool_ + " dump " + cut.string() + " > " + out.string() + " 2> " + err.string()), 1);
  EXPECT_EQ(ReadText(out), "");
  const std::string message = ReadText(err);
  EXPECT_NE(message.find("0x8200000B"), std::string::npos) << message;
  EXPECT_NE(message.find("Could not load required media."), std::string::npos) << message;
  EXPECT_NE(message.find("at byte offset "), std::string::npos) << message;
}

// Exit code 2 stands for a wrong command line and keeps it apart from code 1, which the other
// tests expect for input or output that fails. The cases are a missing operand, an output given
// without -o, and a number out of range.
TEST_F(ScenetoolCommand, WrongArgumentsPrintUsage) {
  EXPECT_EQ(Shell(tool_ + " dump 2> /dev/null"), 2);
  EXPECT_EQ(Shell(tool_ + " pack a.json b.bin 2> /dev/null"), 2);
  EXPECT_EQ(Shell(tool_ + " embed a.bin b.scr c.scr 2> /dev/null"), 2);
  EXPECT_EQ(Shell(tool_ + " resources 2> /dev/null"), 2);
  EXPECT_EQ(Shell(tool_ + " remove a.scr DDS 107 b.scr 2> /dev/null"), 2);
  // Resource numbers in a Windows executable have 16 bits, so 65535 is the largest and 65536 is
  // the first that must be refused.
  EXPECT_EQ(Shell(tool_ + " remove a.scr DDS 65536 -o b.scr 2> /dev/null"), 2);
}

// embed puts the document into a copy of an executable; dump reads it back
// out of the copy as it reads the document itself.
TEST_F(ScenetoolCommand, EmbedThenDumpOfTheCopyShowsTheDocument) {
  const fs::path out = dir_ / "made.scr";
  ASSERT_EQ(Shell(tool_ + " embed " + fixture_.string() + " " + TINY_DLL + " -o " + out.string()), 0);
  ASSERT_EQ(Shell(tool_ + " dump " + out.string() + " > " + (dir_ / "from_scr.json").string()), 0);
  // The fixture is dumped by the same tool, so the test compares two outputs and needs no stored
  // JSON that would have to follow each change of the dump's format.
  ASSERT_EQ(Shell(tool_ + " dump " + fixture_.string() + " > " + (dir_ / "from_doc.json").string()), 0);
  EXPECT_EQ(ReadText(dir_ / "from_scr.json"), ReadText(dir_ / "from_doc.json"));
}

// A refused embed says why on standard error and writes nothing.
TEST_F(ScenetoolCommand, EmbedRefusesBadInputBeforeWritingAnything) {
  const std::string doc = ReadText(fixture_);
  const fs::path cut = dir_ / "cut.bin";
  // Only the last three bytes are gone, so the damage shows at the very end of loading. That the
  // output file is still absent then means that the whole document is checked before anything is
  // written.
  std::ofstream(cut, std::ios::binary) << doc.substr(0, doc.size() - 3);
  const fs::path text = dir_ / "notes.txt";
  // The text begins with the two letters that open a Windows executable, so a check of those alone
  // would let it through.
  std::ofstream(text) << "MZ, but a text";
  struct Case {
    const char* what;
    std::string document, saver;
    // Each of these parts must occur somewhere in the message; the wording around them is free to
    // change.
    std::vector<std::string> message;
  };
  const Case cases[] = {
      {"not an executable", fixture_.string(), text.string(), {"not a readable Windows executable", "at byte offset"}},
      {"a document that does not load", cut.string(), TINY_DLL, {"0x8200000B", "at byte offset "}},
      {"a missing document", (dir_ / "none.bin").string(), TINY_DLL, {"cannot read"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share both paths. The shell empties err.txt at each run, so a message can't come
    // from an earlier case, but an out.scr left by one case would make the later ones fail too.
    const fs::path out = dir_ / "out.scr", err = dir_ / "err.txt";
    EXPECT_EQ(Shell(tool_ + " embed " + c.document + " " + c.saver + " -o " + out.string() + " 2> " + err.string()), 1);
    EXPECT_FALSE(fs::exists(out));
    for (const std::string& part : c.message) EXPECT_NE(ReadText(err).find(part), std::string::npos) << ReadText(err);
  }
}

// resources lists an executable's resources; remove writes a copy without
// one, which resources lists without it. A resource named by a number or a
// text is found either way.
TEST_F(ScenetoolCommand, RemoveLeavesOutTheResourceThatResourcesListed) {
  const fs::path before = dir_ / "before.txt", after = dir_ / "after.txt", out = dir_ / "bare.dll";
  ASSERT_EQ(Shell(tool_ + " resources " + TINY_DLL + " > " + before.string()), 0);
  const std::string listed = ReadText(before);
  // The last number is the size in bytes: the text "document" has 8.
  EXPECT_NE(listed.find("\"DDS\" 107 1033 8\n"), std::string::npos) << listed;  // "document"
  // The type is given in small letters here and listed in capitals, so this also checks that case
  // does not matter in the match.
  ASSERT_EQ(Shell(tool_ + " remove " + TINY_DLL + " dds 107 -o " + out.string()), 0);
  ASSERT_EQ(Shell(tool_ + " resources " + out.string() + " > " + after.string()), 0);
  const std::string left = ReadText(after);
  EXPECT_EQ(left.find("\"DDS\" 107 "), std::string::npos) << left;
  // Every other line stays as it was.
  std::istringstream lines(listed);
  std::size_t kept = 0;
  for (std::string line; std::getline(lines, line);) {
    // A search that may only match at position 0 tests whether the line starts with this text. The
    // space after 107 keeps a name such as 1070 from matching.
    if (line.rfind("\"DDS\" 107 ", 0) == 0) continue;
    // With the newline added, the match has to run to the end of a line, so a size of 8 can't pass
    // for 80.
    EXPECT_NE(left.find(line + "\n"), std::string::npos) << line;
    ++kept;
  }
  // The loop shows that no line was lost; the equal count shows that none was added.
  EXPECT_EQ(static_cast<std::size_t>(std::count(left.begin(), left.end(), '\n')), kept);

  const fs::path err = dir_ / "err.txt";
  // The copy no longer holds the resource, so removing it again must fail and must not produce an
  // unchanged copy.
  EXPECT_EQ(Shell(tool_ + " remove " + out.string() + " DDS 107 -o " + (dir_ / "again.dll").string() + " 2> " +
                  err.string()),
            1);
  EXPECT_NE(ReadText(err).find("no such resource"), std::string::npos) << ReadText(err);
  EXPECT_FALSE(fs::exists(dir_ / "again.dll"));
  EXPECT_EQ(Shell(tool_ + " resources " + fixture_.string() + " > /dev/null 2> " + err.string()), 1);
  EXPECT_NE(ReadText(err).find("not a readable Windows executable"), std::string::npos) << ReadText(err);
}

TEST_F(ScenetoolCommand, DumpOfAnExecutableReportsABadDocumentInIt) {
  // tiny.dll's "DDS" 107 holds the text "document", not a scene document.
  const fs::path err = dir_ / "err.txt";
  // The code is the document loader's. An executable that could not be read would give the other
  // message, so this shows that the resource was found and its content refused.
  EXPECT_EQ(Shell(tool_ + " dump " + std::string(TINY_DLL) + " > /dev/null 2> " + err.string()), 1);
  EXPECT_NE(ReadText(err).find("0x8200000B"), std::string::npos) << ReadText(err);
}

// Input the tool cannot use, and output it cannot write: a message on
// standard error that says what is wrong, exit code 1, nothing on standard
// output and no file left behind.
TEST_F(ScenetoolCommand, BadInputAndUnwritableOutputAreRefusedWithoutWritingAnything) {
  const std::string doc = ReadText(fixture_);
  // Returns the path as text, so the table below can create an input file in the middle of a
  // command line. All of these files exist before the loop starts.
  const auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  };
  // The root's slide count (after its class name and version) claims
  // 2^31 - 1 slides.
  std::string huge = doc;
  std::string name;
  // Stored text has two bytes a character, low byte first, so the 18 letters become 36 bytes with
  // a zero after each letter.
  for (char c : std::string("DS_SlideShow_Light")) name += {c, '\0'};
  const std::size_t at = huge.find(name);
  ASSERT_NE(at, std::string::npos);
  // The 4 skips the version. The new count is low byte first, FF FF FF 7F for 0x7FFFFFFF, and
  // holds no zero byte that would end the literal early. The length of the document stays the
  // same.
  huge.replace(at + name.size() + 4, 4, "\xFF\xFF\xFF\x7F");
  const std::string tiny = ReadText(TINY_DLL);
  const std::string manifest = (dir_ / "doc.json").string();
  ASSERT_EQ(Shell(tool_ + " dump " + fixture_.string() + " > " + manifest), 0);
  fs::create_directories(dir_ / "a_folder");
  const std::string nowhere = (dir_ / "no_such_folder" / "out.bin").string();

  struct Case {
    const char* what;
    std::string arguments;
    std::vector<std::string> message;
  };
  const Case cases[] = {
      {"a missing file", "dump " + (dir_ / "missing.bin").string(), {"cannot read", "missing.bin"}},
      {"a folder", "dump " + (dir_ / "a_folder").string(), {"cannot read", "not a file"}},
      {"an empty file", "dump " + write("empty.bin", ""), {"0x8200000B", "at byte offset 0"}},
      {"garbage", "dump " + write("garbage.bin", std::string(300, 'Z')), {"0x8200000B", "at byte offset"}},
      {"a saver cut short", "dump " + write("cut.scr", tiny.substr(0, tiny.size() / 3)),
       {"not a readable Windows executable", "at byte offset"}},
      {"a saver without a document", std::string("dump ") + NO_DOCUMENT_DLL, {"holds no document"}},
      {"a count far past the end", "dump " + write("huge.bin", huge), {"0x8200000B", "at byte offset"}},
      {"a manifest that is not one", "pack " + write("bad.json", "{ not json") + " -o " + (dir_ / "out.bin").string(),
       {"bad.json: "}},
      {"pack to an unwritable place", "pack " + manifest + " -o " + nowhere, {"cannot write", "out.bin"}},
      {"embed into an unwritable place", "embed " + fixture_.string() + " " + TINY_DLL + " -o " + nowhere,
       {"cannot write", "out.bin"}},
      {"embed into a folder", "embed " + fixture_.string() + " " + TINY_DLL + " -o " + (dir_ / "a_folder").string(),
       {"cannot write"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before the shell creates the two capture files, which are removed again before the
    // comparison. What then differs was made or deleted by the tool, including a temporary file
    // beside the output.
    const std::set<fs::path> before = Files();
    const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
    EXPECT_EQ(Shell(tool_ + " " + c.arguments + " > " + out.string() + " 2> " + err.string()), 1);
    const std::string message = ReadText(err);
    for (const std::string& part : c.message) EXPECT_NE(message.find(part), std::string::npos) << message;
    EXPECT_EQ(ReadText(out), "");
    fs::remove(out);
    fs::remove(err);
    EXPECT_EQ(Files(), before) << "a file was left behind";
    EXPECT_TRUE(fs::is_empty(dir_ / "a_folder"));
  }
}

}  // namespace
