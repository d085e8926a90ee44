/*
 * Pins how a services file gets its port line. A text containing the marker gds_db in lower case
 * yields nullopt; any other comes back with CR LF breaks and kPortLine added at the end. The last
 * test covers the path of that file.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "setup/ServicesFile.h"

namespace {

using setup::kPortLine;
using setup::UpdatedServicesText;

TEST(PortLine, SeventyCharactersByColumn) {
    // ASSERT stops the test here, because the index and substr calls below need the full length.
    ASSERT_EQ(kPortLine.size(), 70u);
    EXPECT_EQ(kPortLine, "gds_db           3050/tcp                           #Interbase Server\r");
    EXPECT_EQ(kPortLine.substr(0, 6), "gds_db");
    EXPECT_EQ(kPortLine.substr(6, 11), std::string(11, ' '));
    EXPECT_EQ(kPortLine.substr(17, 8), "3050/tcp");
    EXPECT_EQ(kPortLine.substr(25, 27), std::string(27, ' '));
    EXPECT_EQ(kPortLine.substr(52, 17), "#Interbase Server");
    EXPECT_EQ(kPortLine[69], '\r');
}

struct Case {
    const char* what;
    std::string before;
    std::optional<std::string> written;  // nullopt: the file is not written
};

TEST(UpdatedServicesText, MarkerTestAndBytesWritten) {
    const std::string P = kPortLine;
    // The input's ending decides what follows P: empty text or a final break gives a CR LF after
    // it, while an unfinished last line gets a break before P and none after.
    const std::vector<Case> cases = {
        {"one letter and CR LF", "a\r\n", "a\r\n" + P + "\r\n"},
        {"one letter, no break", "a", "a\r\n" + P},
        {"empty file", "", P + "\r\n"},
        {"LF-only breaks", "a\nb\n", "a\r\nb\r\n" + P + "\r\n"},
        {"LF-only, none at the end", "a\nb", "a\r\nb\r\n" + P},
        {"last break a lone CR", "a\r", "a\r\n" + P + "\r\n"},
        {"marker in capitals", "GDS_DB 3050/tcp\r\n", "GDS_DB 3050/tcp\r\n" + P + "\r\n"},
        {"marker split by a break", "gds_d\nb", "gds_d\r\nb\r\n" + P},
        {"marker present", "gds_db 3050/tcp\r\n", std::nullopt},
        {"marker in a comment", "# see gds_db\n", std::nullopt},
        {"marker inside a word", "xgds_dbx", std::nullopt},
        {"marker with LF-only breaks", "a\ngds_db\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(UpdatedServicesText(c.before), c.written) << c.what;
}

TEST(UpdatedServicesText, ByteCountsOfTheSmallFiles) {
    // 3 bytes of text, 70 of kPortLine and 2 for the break make 75; without a final break it is 1
    // + 2 + 70 = 73.
    EXPECT_EQ(UpdatedServicesText("a\r\n")->size(), 75u);
    EXPECT_EQ(UpdatedServicesText("a")->size(), 73u);
    EXPECT_EQ(UpdatedServicesText("a")->back(), '\r');
    EXPECT_EQ(UpdatedServicesText("")->size(), 72u);
    // After a final break the file ends CR CR LF.
    EXPECT_EQ(UpdatedServicesText("a\r\n")->substr(72), "\r\r\n");
}

TEST(UpdatedServicesText, ASecondUpdateFindsTheMarker) {
    // The added line itself holds the marker, so repeating the update changes nothing.
    EXPECT_EQ(UpdatedServicesText(*UpdatedServicesText("a\n")), std::nullopt);
}

TEST(ServicesPath, JoinedAsTheyStand) {
    EXPECT_EQ(setup::ServicesPath("C:\\windows"), "C:\\windows\\system32\\drivers\\etc\\services");
    // The separator is added even after a trailing backslash, hence the doubled one.
    EXPECT_EQ(setup::ServicesPath("C:\\"), "C:\\\\system32\\drivers\\etc\\services");
}

}  // namespace
