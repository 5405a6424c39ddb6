// Archive lookup: finding members by name, the stream handed back, and every way an archive
// can be refused without leaving anything open.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "screens/WAD.h"
#include "tests/unit/archive_files.h"

namespace {

using namespace testfiles;

// Reads from wherever the stream stands to end of file, so a member's stream yields the member and
// every byte stored after it, which the expectations below rely on.
std::string read_all(FILE* f) {
  std::string s;
  int c;
  while ((c = std::fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
  return s;
}

// Builds on ArchiveTest's write(), archive_bytes() and path_; each test rewrites the one archive
// file before looking members up.
class WadTest : public ArchiveTest {
 protected:
  // Two members, "TITLE.PAL" = "first" and "MOUSE.DAT" = "second", stored back to back.
  void write_two_members(int id = 0) {
    // The data follows a 4-byte header and two 20-byte records, so it starts at 44: "first" fills
    // 44 to 48 and "second" starts at 49, hence the second offset data + 5.
    const long data = 4 + 2 * 20;
    write(archive_bytes(id, 2, {{"TITLE.PAL", data}, {"MOUSE.DAT", data + 5}},
                        Bytes{'f', 'i', 'r', 's', 't', 's', 'e', 'c', 'o', 'n', 'd'}));
  }
  // The member's bytes as the returned stream gives them, or "(null)".
  std::string member(const char* name) {
    // A null stream becomes "(null)" so failed lookups compare as strings, and the stream is
    // closed here so no descriptor outlives the call.
    FILE* f = wopen(path_.c_str(), name);
    if (f == nullptr) return "(null)";
    std::string s = read_all(f);
    std::fclose(f);
    return s;
  }
};

TEST_F(WadTest, FindsAMemberWhateverTheLetterCaseOfTheRequest) {
  write_two_members();
  // Every spelling matches the upper-case record, and the stream runs past "first" on into
  // "second".
  for (const char* name : {"title.pal", "Title.PAL", "TITLE.PAL", "tItLe.pAl"})
    EXPECT_EQ(member(name), "firstsecond") << name;
  EXPECT_EQ(member("mouse.dat"), "second");
}

TEST_F(WadTest, TheStreamReadsTheMemberAndRunsOnIntoWhatFollows) {
  write_two_members();
  FILE* f = wopen(path_.c_str(), "title.pal");
  ASSERT_NE(f, nullptr);
  char first[6] = {};
  ASSERT_EQ(std::fread(first, 1, 5, f), 5u);
  EXPECT_STREQ(first, "first");
  EXPECT_EQ(read_all(f), "second");
  std::fclose(f);
}

TEST_F(WadTest, AnyHeaderIdIsAccepted) {
  // The header id takes both ends and the middle of the signed 16-bit range, and the lookup has to
  // ignore it.
  for (int id : {0, 1, 0x7FFF, -1, -32768}) {
    write_two_members(id);
    EXPECT_EQ(member("mouse.dat"), "second") << "id " << id;
  }
}

TEST_F(WadTest, ARecordStoredInLowerCaseIsNeverFound) {
  write(archive_bytes(0, 1, {{"title.pal", 24}}, Bytes{'x'}));
  // Only upper-case stored names can match, whatever case the request uses.
  for (const char* name : {"title.pal", "TITLE.PAL", "Title.pal"}) EXPECT_EQ(member(name), "(null)") << name;
}

TEST_F(WadTest, TheFirstOfTwoEqualNamesWins) {
  write(archive_bytes(0, 2, {{"BOX.DAT", 44}, {"BOX.DAT", 45}}, Bytes{'a', 'b'}));
  // Offsets 44 and 45 point at "ab" and "b", so getting "ab" shows the earlier record is the one
  // taken.
  EXPECT_EQ(member("box.dat"), "ab");
}

TEST_F(WadTest, AMissingNameFindsNothing) {
  write_two_members();
  // A prefix, a longer name, the empty name and a trailing space must all miss, because the whole
  // name has to match.
  for (const char* name : {"title.pa", "title.pal2", "", "TITLE.PAL "})
    EXPECT_EQ(member(name), "(null)") << '"' << name << '"';
}

TEST_F(WadTest, ATableOfNoOrANegativeNumberOfMembersFindsNothing) {
  // The records are there; only the count says otherwise.
  for (int files : {0, -1, -32768}) {
    write(archive_bytes(0, files, {{"TITLE.PAL", 24}}, Bytes{'x'}));
    EXPECT_EQ(member("title.pal"), "(null)") << "files " << files;
  }
}

TEST_F(WadTest, ATableShorterThanAnnouncedFails) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // Three records are announced but only two are written and there is no data, so reading the
  // third runs into end of file.
  Bytes two_records = archive_bytes(0, 3, {{"TITLE.PAL", 64}, {"MOUSE.DAT", 64}}, {});
  // One record is announced but only its first 10 bytes are present: the name and its terminator.
  Bytes half_record = archive_bytes(0, 1, {}, Bytes{'T', 'I', 'T', 'L', 'E', '.', 'P', 'A', 'L', 0});
  // The last case announces 32767 records but holds one record and 100 data bytes, so the table
  // runs out long before the count does.
  const Case cases[] = {
      {"empty file", {}},
      {"3 bytes of header", {0, 0, 1}},
      {"3 records announced, 2 present", two_records},
      {"half a record", half_record},
      {"32767 records announced", archive_bytes(0, 0x7FFF, {{"TITLE.PAL", 24}}, Bytes(100, 'x'))},
  };
  for (const Case& c : cases) {
    write(c.bytes);
    EXPECT_EQ(member("title.pal"), "(null)") << c.what;
  }
}

TEST_F(WadTest, NamesOfSixteenCharactersOrMoreFindNothing) {
  std::string fifteen = "ABCDEFGHIJKLMNO", sixteen = fifteen + "P";
  // A record of 16 characters without a terminator, beside a proper 15-character one.
  write(archive_bytes(0, 2, {{sixteen, 44}, {fifteen, 45}}, Bytes{'6', '5'}));
  EXPECT_EQ(member(fifteen.c_str()), "5");
  // Neither the exact 16 characters nor 17 match, so a name must be shorter than 16 to be found.
  EXPECT_EQ(member(sixteen.c_str()), "(null)");
  EXPECT_EQ(member((fifteen + "PQ").c_str()), "(null)");
  // Requests of 1000 characters, one of them sharing its first 16 with the unterminated record,
  // must also miss.
  EXPECT_EQ(member(std::string(1000, 'a').c_str()), "(null)");
  EXPECT_EQ(member((fifteen + std::string(985, 'P')).c_str()), "(null)");
}

TEST_F(WadTest, OpensTheArchiveForReadingOnly) {
  write_two_members();
  // Makes the file read-only; for root only the fdinfo check below shows how it was opened.
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  FILE* f = wopen(path_.c_str(), "title.pal");
  ASSERT_NE(f, nullptr);
  // Running as root, a read-only file would open for update all the same; the descriptor's
  // access mode shows how it was opened.
  std::ifstream info("/proc/self/fdinfo/" + std::to_string(fileno(f)));
  std::string line;
  int flags = -1;
  while (std::getline(info, line))
    if (line.rfind("flags:", 0) == 0) flags = static_cast<int>(std::stol(line.substr(6), nullptr, 8));
  std::fclose(f);
  EXPECT_EQ(flags & O_ACCMODE, O_RDONLY) << "flags " << std::oct << flags;
}

TEST_F(WadTest, AMemberBeyondTheEndGivesAStreamThatReadsNothing) {
  // Seeking past the end succeeds, so a stream comes back, but reading it hits end of file at
  // once.
  write(archive_bytes(0, 1, {{"TITLE.PAL", 5000}}, Bytes{'x'}));
  EXPECT_EQ(member("title.pal"), "");
}

TEST_F(WadTest, ANegativeMemberOffsetFails) {
  // The stream could not be put there; reading on from the table would hand back wrong bytes.
  write(archive_bytes(0, 1, {{"TITLE.PAL", -4}}, Bytes{'x'}));
  EXPECT_EQ(member("title.pal"), "(null)");
}

TEST_F(WadTest, NothingStaysOpenAfterAFailure) {
  // Counts open descriptors before every failure path: a missing file, an unknown name, an
  // overlong name, 9 records announced with 1 present, zero members, and a 2-byte file.
  int before = open_descriptors();
  EXPECT_EQ(wopen((dir_ + "/missing.dat").c_str(), "title.pal"), nullptr);
  write_two_members();
  EXPECT_EQ(wopen(path_.c_str(), "board.pal"), nullptr);
  EXPECT_EQ(wopen(path_.c_str(), std::string(40, 'x').c_str()), nullptr);
  write(archive_bytes(0, 9, {{"TITLE.PAL", 24}}, {}));
  EXPECT_EQ(wopen(path_.c_str(), "title.pal"), nullptr);
  write(archive_bytes(0, 0, {}, {}));
  EXPECT_EQ(wopen(path_.c_str(), "title.pal"), nullptr);
  write({1, 2});
  EXPECT_EQ(wopen(path_.c_str(), "title.pal"), nullptr);
  EXPECT_EQ(open_descriptors(), before);
}

// Each stream keeps its own position: a reads 's' then 'e', while b, read between them, gives 'f'.
TEST_F(WadTest, SeveralMembersCanBeOpenAtOnce) {
  write_two_members();
  FILE* a = wopen(path_.c_str(), "mouse.dat");
  FILE* b = wopen(path_.c_str(), "title.pal");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::fgetc(a), 's');
  EXPECT_EQ(std::fgetc(b), 'f');
  EXPECT_EQ(std::fgetc(a), 'e');
  std::fclose(a);
  std::fclose(b);
}

}  // namespace
