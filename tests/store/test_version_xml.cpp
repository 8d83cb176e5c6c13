// version.xml and the web pages' version file on real files: the serial number that a file lacks,
// empty leaves, cut texts, refused values and the layout the writers keep.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "store/VersionXml.h"
#include "tests/store/StoreTestUtil.h"

using namespace storetest;

namespace {
// Small XML texts are written into a temporary directory, the functions of store/VersionXml.h run
// on that path, and the return code, the filled record and often the whole file text are compared.
// Input and expected files mostly come from the same builder, so one blank or tab too many in a
// writer's output fails a test. The fixture serves the unit's version file, while the web pages'
// reader has a test with a directory of its own. Steps within a test often build on the file that
// the step before left behind, so their order matters.
std::string versionXml(const std::string &leaves)
{
    // The blank after the XML declaration belongs to the layout: the shipped file and the writers'
    // output are compared with this text byte for byte.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \n<content>\n" + leaves + "</content>\n";
}

// Each leaf ends with its own line break, so a test appends a serial number by plain
// concatenation.
const std::string kThreeLeaves = "\t<version>V4.1.8_231102</version>\n"
                                 "\t<hardwareVersion>V0.0.1_190823</hardwareVersion>\n"
                                 "\t<webVersion>V1.0.0_231102</webVersion>\n";

SysVersion makeVersion(const char *software, const char *hardware, const char *web, const char *serial)
{
    SysVersion v;
    // strncpy adds no terminator when the text fills the size it was given; the zeroed last byte
    // then ends the field.
    memset(&v, 0, sizeof(v));
    strncpy(v.version, software, sizeof(v.version) - 1);
    strncpy(v.hardwareVersion, hardware, sizeof(v.hardwareVersion) - 1);
    strncpy(v.webVersion, web, sizeof(v.webVersion) - 1);
    strncpy(v.serialnumber, serial, sizeof(v.serialnumber) - 1);
    return v;
}

class VersionFile : public ::testing::Test {
protected:
    SysVersion read(int expected = 0)
    {
        SysVersion v;
        // The junk shows whether the reader sets a field itself: one that it left alone would hold
        // 0x5a bytes and not pass for an empty or a default text.
        memset(&v, 0x5a, sizeof(v));
        // EXPECT and not ASSERT, because a failing ASSERT does a plain return, which does not
        // compile in a function that returns a value.
        EXPECT_EQ(xmlGetSysVersion(path.c_str(), &v), expected);
        return v;
    }
    // Must stay above path: members are initialised in the order of their declaration, and path is
    // built from dir.
    TempDir dir;
    std::string path = dir.file("version.xml");
};
} // namespace

TEST_F(VersionFile, MissingSerialNumberReadsNoneAndIsAppendedOnModify)
{
    const std::string shipped = readFile(factoryFile("oem/version/version.xml"));
    EXPECT_EQ(shipped, versionXml(kThreeLeaves)) << "the unit leaves the factory without a serial number";
    ASSERT_TRUE(writeFile(path, shipped));
    SysVersion v = read();
    EXPECT_STREQ(v.version, "V4.1.8_231102");
    EXPECT_STREQ(v.hardwareVersion, "V0.0.1_190823");
    EXPECT_STREQ(v.webVersion, "V1.0.0_231102");
    EXPECT_STREQ(v.serialnumber, "none");
    EXPECT_EQ(readFile(path), shipped) << "reading never writes";

    ASSERT_EQ(modifySerialnumber(path.c_str(), "SN-0042"), 0);
    EXPECT_EQ(readFile(path), versionXml(kThreeLeaves + "\t<serialnumber>SN-0042</serialnumber>\n"));
    EXPECT_STREQ(read().serialnumber, "SN-0042");
    // The second call has to replace the leaf's text; adding another leaf would leave two serial
    // number lines in the compared file.
    ASSERT_EQ(modifySerialnumber(path.c_str(), "SN-0043"), 0);
    EXPECT_EQ(readFile(path), versionXml(kThreeLeaves + "\t<serialnumber>SN-0043</serialnumber>\n"));

    // xmlModifySysVersion writes the three versions and never the serial number.
    SysVersion next = makeVersion("V4.2.0_240101", "V0.0.2_200101", "V1.1.0", "OTHER");
    ASSERT_EQ(xmlModifySysVersion(path.c_str(), &next), 0);
    v = read();
    EXPECT_STREQ(v.version, "V4.2.0_240101");
    EXPECT_STREQ(v.hardwareVersion, "V0.0.2_200101");
    EXPECT_STREQ(v.webVersion, "V1.1.0");
    EXPECT_STREQ(v.serialnumber, "SN-0043");
}

TEST_F(VersionFile, EmptyLeavesReadAsEmptyTexts)
{
    // A start without the web pages' version file stores an empty web version; the next start and the
    // version request still read the file.
    ASSERT_TRUE(writeFile(path, versionXml(kThreeLeaves)));
    SysVersion noWeb = makeVersion("V4.1.8_231102", "V0.0.1_190823", "", "");
    ASSERT_EQ(xmlModifySysVersion(path.c_str(), &noWeb), 0);
    // The writer stores an empty text as an opening and a closing tag, not as a self-closing
    // element.
    EXPECT_EQ(readFile(path), versionXml("\t<version>V4.1.8_231102</version>\n"
                                         "\t<hardwareVersion>V0.0.1_190823</hardwareVersion>\n"
                                         "\t<webVersion></webVersion>\n"));
    SysVersion v = read();
    EXPECT_STREQ(v.webVersion, "");
    EXPECT_STREQ(v.version, "V4.1.8_231102");
    SysVersion web = makeVersion("V4.1.8_231102", "V0.0.1_190823", "V1.0.0_231102", "");
    ASSERT_EQ(xmlModifySysVersion(path.c_str(), &web), 0);
    EXPECT_EQ(readFile(path), versionXml(kThreeLeaves)) << "an empty leaf takes a value again";

    // Both spellings of an empty leaf are covered, the self-closing one and the pair of tags.
    ASSERT_TRUE(writeFile(path, versionXml("\t<version/>\n\t<hardwareVersion></hardwareVersion>\n"
                                           "\t<webVersion>W</webVersion>\n\t<serialnumber></serialnumber>\n")));
    v = read();
    EXPECT_STREQ(v.version, "");
    EXPECT_STREQ(v.hardwareVersion, "");
    EXPECT_STREQ(v.webVersion, "W");
    EXPECT_STREQ(v.serialnumber, "") << "an empty serial number is not the missing one";
    ASSERT_EQ(modifySerialnumber(path.c_str(), "S1"), 0);
    EXPECT_STREQ(read().serialnumber, "S1");
}

TEST_F(VersionFile, FailuresAndCutTexts)
{
    // A lacking webVersion is an error, unlike a lacking serial number. The second text has the
    // wrong root element, and the third never closes content.
    struct {
        const char *label;
        std::string xml;
    } const broken[] = {
        {"no webVersion", versionXml("\t<version>a</version>\n\t<hardwareVersion>b</hardwareVersion>\n")},
        {"no content", "<?xml version=\"1.0\"?>\n<versions><version>a</version></versions>\n"},
        {"unparsable", "<content><version>a</version>\n"},
    };
    for (const auto &b : broken) {
        ASSERT_TRUE(writeFile(path, b.xml));
        SysVersion v = read(-11);
        EXPECT_STREQ(v.version, "") << b.label << ": the record is cleared";
        SysVersion next = makeVersion("x", "y", "z", "");
        EXPECT_EQ(xmlModifySysVersion(path.c_str(), &next), -11) << b.label;
        EXPECT_EQ(readFile(path), b.xml) << b.label;
    }
    SysVersion v;
    EXPECT_EQ(xmlGetSysVersion(dir.file("missing.xml").c_str(), &v), -11);
    EXPECT_EQ(xmlGetSysVersion(nullptr, &v), -11);
    // The codes differ: a null record gives -1 from the reader but -11 from the modifier.
    EXPECT_EQ(xmlGetSysVersion(path.c_str(), nullptr), -1);
    EXPECT_EQ(xmlModifySysVersion(path.c_str(), nullptr), -11);
    EXPECT_FALSE(fileExists(dir.file("missing.xml"))) << "the program never creates the file";

    const std::string longText(40, 'v');
    const std::string longSerial(70, 's');
    ASSERT_TRUE(writeFile(path, versionXml("\t<version>" + longText + "</version>\n\t<hardwareVersion>h</hardwareVersion>\n"
                                           "\t<webVersion>w</webVersion>\n\t<serialnumber>" + longSerial +
                                           "</serialnumber>\n")));
    v = read();
    // Overlong texts are cut, not refused: 40 characters come back as the first 31, and the serial
    // number's 70 as the first 63.
    EXPECT_EQ(std::string(v.version), longText.substr(0, 31));
    EXPECT_EQ(std::string(v.serialnumber), longSerial.substr(0, 63));

    ASSERT_TRUE(writeFile(path, versionXml(kThreeLeaves)));
    const std::string before = readFile(path);
    // Blanks and control characters are refused at any place in the text, including a lone blank
    // and the delete character 0x7f.
    for (const char *serial : {"SN 1", "SN\t1", "SN\n", " ", "S\x7f"}) {
        EXPECT_EQ(modifySerialnumber(path.c_str(), serial), -11) << serial;
    }
    EXPECT_EQ(modifySerialnumber(path.c_str(), nullptr), -11);
    EXPECT_EQ(modifySerialnumber(nullptr, "S"), -11);
    SysVersion blank = makeVersion("V 1", "h", "w", "");
    EXPECT_EQ(xmlModifySysVersion(path.c_str(), &blank), -11);
    EXPECT_EQ(readFile(path), before);
}

TEST(WebPagesVersion, FirstVersionElementAnywhere)
{
    TempDir dir;
    const std::string path = dir.file("version.xml");
    // The function is given no size, so the caller must provide room for 31 characters and the
    // terminator, as the 40 letter case below shows.
    char out[32];
    ASSERT_EQ(xmlGetWebVersion(factoryFile("oem/web/html/version.xml").c_str(), out), 0);
    EXPECT_STREQ(out, "V1.0.0_231102");

    ASSERT_TRUE(writeFile(path, "<?xml version=\"1.0\"?>\n<web><pages><version>P2 extra</version></pages>"
                                "<version>P3</version></web>\n"));
    ASSERT_EQ(xmlGetWebVersion(path.c_str(), out), 0);
    // The nested element wins because it comes first in the document, although the other one sits
    // closer to the root. Its text "P2 extra" is read only up to the blank.
    EXPECT_STREQ(out, "P2");
    ASSERT_TRUE(writeFile(path, "<web><version>" + std::string(40, 'w') + "</version></web>\n"));
    ASSERT_EQ(xmlGetWebVersion(path.c_str(), out), 0);
    EXPECT_EQ(std::string(out), std::string(31, 'w'));

    ASSERT_TRUE(writeFile(path, "<web><release>P2</release></web>\n"));
    EXPECT_EQ(xmlGetWebVersion(path.c_str(), out), -11);
    EXPECT_EQ(xmlGetWebVersion(dir.file("missing.xml").c_str(), out), -11);
    EXPECT_EQ(xmlGetWebVersion(nullptr, out), -11);
    EXPECT_EQ(xmlGetWebVersion(path.c_str(), nullptr), -1);
}
