// config.xml on real files: every reader's conversion, every writer's clamp and layout, missing and
// empty leaves, and the switches that older files lack.
#include <functional>
#include <gtest/gtest.h>

#include "store/ConfigXml.h"
#include "tests/store/StoreTestUtil.h"

using namespace storetest;

namespace {
// Checks the config.xml readers and writers against a copy of the shipped file. SetUp writes that
// copy for each test, so edits add up within one test and start over with the next. A test changes
// or removes a leaf with setLeaf or removeLeaf, calls a reader or writer on path, then compares
// the return value, the raw text from stored, or the whole file. The tables of grades, switches
// and calibration values let one test body run over a family of functions. The factory text is not
// edited and serves as the reference for byte comparisons.
class ConfigXml : public ::testing::Test {
protected:
    void SetUp() override
    {
        factory = readFile(factoryFile("param/config/config.xml"));
        // A fatal failure here keeps the test body from running, so no test compares against an
        // empty reference.
        ASSERT_FALSE(factory.empty());
        path = dir.file("config.xml");
        ASSERT_TRUE(writeFile(path, factory));
    }
    // Rewrites the file with the text of one leaf replaced.
    void setLeaf(const std::string &name, const std::string &text)
    {
        // The text comes from the file as it is now, not from factory, so several calls on
        // different leaves combine. The old element is matched as a whole, both tags included,
        // because a text such as 24 or 7 occurs in more than one leaf.
        std::string xml = readFile(path);
        std::string old = "<" + name + ">" + leafText(xml, name) + "</" + name + ">";
        // A failed assertion in this helper returns from the helper alone; the calling test goes
        // on with the file as it was.
        ASSERT_TRUE(writeFile(path, replaceOnce(xml, old, "<" + name + ">" + text + "</" + name + ">")));
    }
    void removeLeaf(const std::string &name) { ASSERT_TRUE(writeFile(path, withoutLeaf(readFile(path), name))); }
    std::string stored(const std::string &name) { return leafText(readFile(path), name); }
    // The last leaf line of systemInfo.
    std::string lastInfoLine()
    {
        std::string xml = readFile(path);
        size_t end = xml.find("\t\t</systemInfo>");
        // The character at end - 1 is the newline that closes the last leaf line. Searching back
        // from end - 2 skips it and finds the newline before that line, so the result starts at
        // the line's tabs and includes its own newline.
        size_t begin = xml.rfind('\n', end - 2) + 1;
        return xml.substr(begin, end - begin);
    }

    TempDir dir;
    std::string factory;
    std::string path;
};

struct GradeCase {
    const char *leaf;
    // Upper end of the range, which starts at 1 for each grade. Both the reader and the writer
    // clamp to it.
    int max;
    int (*get)(const char *);
    int (*modify)(const char *, int);
};
// The ranges differ by leaf: a value of 30 becomes 24 for pan and preset, 20 for tilt, and 7 for
// zoom and focus.
const GradeCase kGrades[] = {
    {"panSpeedGrade", 24, xmlGetPanSpeedGrade, xmlModifyPanSpeedGrade},
    {"tiltSpeedGrade", 20, xmlGetTiltSpeedGrade, xmlModifyTiltSpeedGrade},
    {"zoomSpeedGrade", 7, xmlGetZoomSpeedGrade, xmlModifyZoomSpeedGrade},
    {"focusSpeedGrade", 7, xmlGetFocusSpeedGrade, xmlModifyFocusSpeedGrade},
    {"presetSpeedGrade", 24, xmlGetPresetSpeedGrade, xmlModifyPresetSpeedGrade},
};

struct SwitchCase {
    const char *leaf;
    // Returned when the file is readable but lacks this leaf. It is kept apart from XML_ERR_FAIL,
    // so a caller can tell an older file from one that cannot be used.
    int missingCode;
    int (*get)(const char *, bool *);
    int (*modify)(const char *, bool);
};
const SwitchCase kSwitches[] = {
    {"viscaResponse", XML_ERR_NO_VISCA_RESPONSE, xmlGetViscaResponse, xmlModifyViscaResponse},
    {"invertTilt", XML_ERR_NO_INVERT_TILT, xmlGetInvertTilt, xmlModifyInvertTilt},
    {"invertPan", XML_ERR_NO_INVERT_PAN, xmlGetInvertPan, xmlModifyInvertPan},
    {"joystickbuttom", XML_ERR_NO_JOYSTICK_BUTTOM, xmlGetjoystickbuttom, xmlModifyjoystickbuttom},
};

// Unlike a switch, a calibration reader gives its value as the return value, so its error code
// shares one range with the data.
struct CalibrationCase {
    const char *leaf;
    // The reader returns this both for a missing leaf and for a missing file; the writer returns
    // it for a missing leaf.
    int code;
    int (*get)(const char *);
    int (*modify)(const char *, int);
};
const CalibrationCase kCalibrations[] = {
    {"joystickX", XML_ERR_JOYSTICK_X, xmlGetJoystickX, xmlModifyJoystickX},
    {"joystickY", XML_ERR_JOYSTICK_Y, xmlGetJoystickY, xmlModifyJoystickY},
    {"joystickZ", XML_ERR_JOYSTICK_Z, xmlGetJoystickZ, xmlModifyJoystickZ},
    {"rockerswitch", XML_ERR_ROCKER_SWITCH, xmlGetRockerSwitch, xmlModifyRockerSwitch},
};

// The leaves that xmlGetSysSetting requires. The four calibration leaves are left out because the
// record is read without them.
const char *const kRecordLeaves[] = {
    "language",      "sound",      "panSpeedGrade", "tiltSpeedGrade", "zoomSpeedGrade",      "focusSpeedGrade",
    "presetSpeedGrade", "activeInterface", "viscaResponse", "invertTilt", "invertPan",     "joystickbuttom",
    "disablePan",    "disableTilt", "disablejoystickZoom", "disableknobZoom", "disableFocus",
};
} // namespace

TEST_F(ConfigXml, FactoryCopiesAreAlikeAndReadAsShipped)
{
    // The two shipped copies must stay equal byte for byte, so a change to one has to be made in
    // the other too.
    EXPECT_EQ(factory, readFile(factoryFile("param/default/config.xml")));
    SysSetting s;
    ASSERT_EQ(xmlGetSysSetting(path.c_str(), &s), 0);
    EXPECT_EQ(s.language, LANGUAGE_ENGLISH);
    EXPECT_EQ(s.sound, SOUND_ON);
    EXPECT_EQ(s.panSpeedGrade, 24);
    EXPECT_EQ(s.tiltSpeedGrade, 20);
    EXPECT_EQ(s.zoomSpeedGrade, 7);
    EXPECT_EQ(s.focusSpeedGrade, 7);
    EXPECT_EQ(s.presetSpeedGrade, 24);
    EXPECT_EQ(s.activeInterface, ACTIVE_INTERFACE_NETWORK);
    EXPECT_FALSE(s.viscaResponse);
    EXPECT_FALSE(s.invertTilt);
    EXPECT_FALSE(s.invertPan);
    EXPECT_TRUE(s.joystickbuttom);
    EXPECT_EQ(s.disablePan + s.disableTilt + s.disablejoystickZoom + s.disableknobZoom + s.disableFocus, 0);
    for (const CalibrationCase &c : kCalibrations) {
        EXPECT_EQ(c.get(path.c_str()), 0) << c.leaf;
    }
}

TEST_F(ConfigXml, GradeReadersTakeLeadingDigitsAndClamp)
{
    struct {
        const char *text;
        int value; // before the clamp
    } const texts[] = {
        {"5", 5}, {"0", 0}, {"-3", -3}, {"abc", 0}, {"30", 30}, {"99", 99}, {" 24 ", 24}, {"2 words", 2}, {"+4", 4},
        {"7x", 7}, {"99999999999999999999", 1 << 30},
    };
    for (const GradeCase &g : kGrades) {
        for (const auto &t : texts) {
            setLeaf(g.leaf, t.text);
            // With the zoom maximum of 7, "abc" counts as 0 and gives 1, "-3" gives 1, " 24 "
            // gives 7 and "2 words" gives 2. Text without digits is therefore no error for a grade
            // reader.
            int expected = t.value < 1 ? 1 : (t.value > g.max ? g.max : t.value);
            EXPECT_EQ(g.get(path.c_str()), expected) << g.leaf << " text '" << t.text << "'";
        }
    }
}

TEST_F(ConfigXml, GradeWritersClampAndStoreDecimal)
{
    const int values[] = {0, -7, 1, 5, 99};
    for (const GradeCase &g : kGrades) {
        for (int v : values) {
            ASSERT_EQ(g.modify(path.c_str(), v), 0) << g.leaf;
            int expected = v < 1 ? 1 : (v > g.max ? g.max : v);
            // The raw text is compared, not the reader's result: the reader clamps as well and
            // would hide a 99 that was stored unclamped.
            EXPECT_EQ(stored(g.leaf), std::to_string(expected)) << g.leaf << " " << v;
        }
    }
}

// Each reader knows one word that gives 0, and other text gives 1 instead of an error. Case
// matters, as "analog" gives 1, but blanks around the word do not, as " CHINESE " still gives 0.
TEST_F(ConfigXml, WordReadersCompareExactly)
{
    struct {
        const char *leaf;
        const char *text;
        int expected;
        int (*get)(const char *);
    } const cases[] = {
        {"activeInterface", "ANALOG", 0, xmlGetActiveIf},  {"activeInterface", "analog", 1, xmlGetActiveIf},
        {"activeInterface", "NETWORK", 1, xmlGetActiveIf}, {"activeInterface", "SERIAL", 1, xmlGetActiveIf},
        {"sound", "ON", 0, xmlGetSound},                   {"sound", "on", 1, xmlGetSound},
        {"sound", "OFF", 1, xmlGetSound},                  {"language", "CHINESE", 0, xmlGetLanguage},
        {"language", "Chinese", 1, xmlGetLanguage},        {"language", "ENGLISH", 1, xmlGetLanguage},
        {"language", " CHINESE ", 0, xmlGetLanguage},
    };
    for (const auto &c : cases) {
        setLeaf(c.leaf, c.text);
        EXPECT_EQ(c.get(path.c_str()), c.expected) << c.leaf << " '" << c.text << "'";
    }
}

TEST_F(ConfigXml, WordWritersStoreTheirWords)
{
    struct {
        std::function<int(const char *)> modify;
        const char *leaf;
        const char *text;
    } const cases[] = {
        {[](const char *p) { return xmlModifyActiveIf(p, 1); }, "activeInterface", "NETWORK"},
        {[](const char *p) { return xmlModifyActiveIf(p, 0); }, "activeInterface", "ANALOG"},
        {[](const char *p) { return xmlModifyActiveIf(p, 7); }, "activeInterface", "NETWORK"},
        {[](const char *p) { return xmlModifySound(p, 1); }, "sound", "OFF"},
        {[](const char *p) { return xmlModifySound(p, 0); }, "sound", "ON"},
        {[](const char *p) { return xmlModifyLanguage(p, 0); }, "language", "CHINESE"},
        {[](const char *p) { return xmlModifyLanguage(p, 1); }, "language", "ENGLISH"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(c.modify(path.c_str()), 0) << c.leaf;
        EXPECT_EQ(stored(c.leaf), c.text);
    }
}

TEST_F(ConfigXml, SwitchReadersAndTheirMissingCodes)
{
    for (const SwitchCase &s : kSwitches) {
        bool out = false;
        setLeaf(s.leaf, "ENABLE");
        EXPECT_EQ(s.get(path.c_str(), &out), 0);
        EXPECT_TRUE(out) << s.leaf;
        setLeaf(s.leaf, "enable");
        // out is still true from the read before, so the false below proves that the reader stored
        // a result. A word in the wrong case counts as off, not as an error.
        EXPECT_EQ(s.get(path.c_str(), &out), 0);
        EXPECT_FALSE(out) << s.leaf;
        // A null result pointer gives -1, while a null path gives XML_ERR_FAIL. Both are tried
        // while the leaf is present, so the missing code cannot be the cause.
        EXPECT_EQ(s.get(path.c_str(), nullptr), -1);
        EXPECT_EQ(s.get(nullptr, &out), XML_ERR_FAIL);
        removeLeaf(s.leaf);
        EXPECT_EQ(s.get(path.c_str(), &out), s.missingCode) << s.leaf;
    }
    bool out;
    EXPECT_EQ(xmlGetViscaResponse(dir.file("absent.xml").c_str(), &out), XML_ERR_FAIL) << "no file is not 'missing'";
}

TEST_F(ConfigXml, SwitchWritersAppendAMissingLeafAtTheEnd)
{
    for (const SwitchCase &s : kSwitches) {
        // The leaf goes first, so the write below has to add it. Each pass appends after the leaf
        // added by the pass before, which is why lastInfoLine finds the current one.
        removeLeaf(s.leaf);
        ASSERT_EQ(s.modify(path.c_str(), false), 0) << s.leaf;
        EXPECT_EQ(lastInfoLine(), std::string("\t\t\t<") + s.leaf + ">DISABLE</" + s.leaf + ">\n");
        // Starts as true so that only a real read of DISABLE can turn it false.
        bool out = true;
        EXPECT_EQ(s.get(path.c_str(), &out), 0);
        EXPECT_FALSE(out);
        // The second write meets the leaf that the first one added and must change its text in
        // place; a second element of the same name would make the count 2.
        ASSERT_EQ(s.modify(path.c_str(), true), 0);
        EXPECT_EQ(countOf(readFile(path), std::string("<") + s.leaf + ">"), 1u) << "set, not added again";
        EXPECT_EQ(stored(s.leaf), "ENABLE");
    }
}

TEST_F(ConfigXml, CalibrationValuesAndTheirCodes)
{
    for (const CalibrationCase &c : kCalibrations) {
        setLeaf(c.leaf, "1234");
        EXPECT_EQ(c.get(path.c_str()), 1234) << c.leaf;
        // A stored value equal to a code cannot be told from a failure: the reader returns it as it is.
        setLeaf(c.leaf, std::to_string(c.code));
        EXPECT_EQ(c.get(path.c_str()), c.code);
        // The writer works by the presence of the leaf, so a stored text that happens to equal the
        // error code does not stop it.
        ASSERT_EQ(c.modify(path.c_str(), 2048), 0);
        EXPECT_EQ(stored(c.leaf), "2048");
        EXPECT_EQ(c.get(nullptr), XML_ERR_FAIL);
        EXPECT_EQ(c.modify(nullptr, 1), XML_ERR_FAIL);

        removeLeaf(c.leaf);
        std::string before = readFile(path);
        EXPECT_EQ(c.get(path.c_str()), c.code);
        // The switch writers append a missing leaf, but these report the code and leave the bytes
        // alone, as the comparison with before shows.
        EXPECT_EQ(c.modify(path.c_str(), 7), c.code) << "calibration values are never added";
        EXPECT_EQ(readFile(path), before);
        // A missing file gives the leaf's own code here, where the switch readers give
        // XML_ERR_FAIL.
        EXPECT_EQ(c.get(dir.file("absent.xml").c_str()), c.code);
    }
}

TEST_F(ConfigXml, SysSettingNeedsEveryLeafWithText)
{
    SysSetting s;
    EXPECT_EQ(xmlGetSysSetting(path.c_str(), nullptr), -1);
    EXPECT_EQ(xmlGetSysSetting(nullptr, &s), XML_ERR_FAIL);
    for (const char *leaf : kRecordLeaves) {
        // Each round starts again from factory, so exactly one leaf is bad at a time and the
        // failure can be pinned on it.
        ASSERT_TRUE(writeFile(path, withoutLeaf(factory, leaf)));
        EXPECT_EQ(xmlGetSysSetting(path.c_str(), &s), XML_ERR_FAIL) << leaf << " missing";
        // Only the text between the tags goes. The element itself stays, which separates the empty
        // case from the missing one above.
        ASSERT_TRUE(writeFile(path, replaceOnce(factory, "<" + std::string(leaf) + ">" + leafText(factory, leaf) + "<",
                                                "<" + std::string(leaf) + "><")));
        EXPECT_EQ(xmlGetSysSetting(path.c_str(), &s), XML_ERR_FAIL) << leaf << " empty";
    }
    // The calibration values are not part of the record.
    ASSERT_TRUE(writeFile(path, withoutLeaf(factory, "rockerswitch")));
    EXPECT_EQ(xmlGetSysSetting(path.c_str(), &s), 0);
}

TEST_F(ConfigXml, SysSettingRecordRoundTripsAndClampsInTheCallersRecord)
{
    // The grades lie on both sides of their ranges, with 12 inside as a value that must pass
    // unchanged. The other fields differ from the shipped ones where the test needs to see whether
    // they were written.
    SysSetting s = {};
    s.panSpeedGrade = 30;
    s.tiltSpeedGrade = 0;
    s.zoomSpeedGrade = 9;
    s.focusSpeedGrade = -1;
    s.presetSpeedGrade = 12;
    s.sound = SOUND_OFF;
    s.language = LANGUAGE_CHINESE;
    s.activeInterface = ACTIVE_INTERFACE_ANALOG;
    s.viscaResponse = true;
    s.invertTilt = false;
    s.invertPan = true;
    s.joystickbuttom = false; // not written by the record writer
    s.disablePan = 1;         // nor are the disable switches
    ASSERT_EQ(xmlModifySysSetting(path.c_str(), &s), 0);
    // The writer corrects the record it was given, so the caller sees what was really stored: 30
    // became 24 and 0 became 1.
    EXPECT_EQ(s.panSpeedGrade, 24);
    EXPECT_EQ(s.tiltSpeedGrade, 1);
    EXPECT_EQ(s.zoomSpeedGrade, 7);
    EXPECT_EQ(s.focusSpeedGrade, 1);
    EXPECT_EQ(stored("panSpeedGrade"), "24");

    SysSetting r;
    ASSERT_EQ(xmlGetSysSetting(path.c_str(), &r), 0);
    EXPECT_EQ(r.panSpeedGrade, 24);
    EXPECT_EQ(r.tiltSpeedGrade, 1);
    EXPECT_EQ(r.zoomSpeedGrade, 7);
    EXPECT_EQ(r.focusSpeedGrade, 1);
    EXPECT_EQ(r.presetSpeedGrade, 12);
    EXPECT_EQ(r.sound, SOUND_OFF);
    EXPECT_EQ(r.language, LANGUAGE_CHINESE);
    EXPECT_EQ(r.activeInterface, ACTIVE_INTERFACE_ANALOG);
    EXPECT_TRUE(r.viscaResponse);
    EXPECT_FALSE(r.invertTilt);
    EXPECT_TRUE(r.invertPan);
    // The file still holds the shipped values for these two fields, although the record passed in
    // had false and 1.
    EXPECT_TRUE(r.joystickbuttom);
    EXPECT_EQ(r.disablePan, 0);

    EXPECT_EQ(xmlModifySysSetting(nullptr, &s), XML_ERR_FAIL);
    EXPECT_EQ(xmlModifySysSetting(path.c_str(), nullptr), XML_ERR_FAIL);
}

TEST_F(ConfigXml, SysSettingWriterWithAMissingLeafWritesNothing)
{
    removeLeaf("invertPan");
    std::string before = readFile(path);
    // A zeroed record has grades that would be stored as 1 in place of the shipped 24, 20 and 7,
    // so even a partial write would show in the bytes.
    SysSetting s = {};
    EXPECT_EQ(xmlModifySysSetting(path.c_str(), &s), XML_ERR_FAIL);
    EXPECT_EQ(readFile(path), before);
}

TEST_F(ConfigXml, DisableSwitchesWithOneMissing)
{
    // Each switch gets a number of its own, so a reader that mixed up two leaves would be caught.
    // The numbers are returned as stored and are not reduced to 0 or 1.
    setLeaf("disablePan", "1");
    setLeaf("disableTilt", "2");
    setLeaf("disablejoystickZoom", "3");
    setLeaf("disableFocus", "5");
    removeLeaf("disableknobZoom");

    // The 9s mark fields that the call did not touch. The reader stops at the first missing leaf,
    // sets that field to 0 and returns -1, so a caller must not use the later fields after a
    // failure.
    DisableFunc d = {9, 9, 9, 9, 9};
    EXPECT_EQ(getDisableFunc(path.c_str(), &d), -1);
    EXPECT_EQ(d.disablePan, 1);
    EXPECT_EQ(d.disableTilt, 2);
    EXPECT_EQ(d.disablejoystickZoom, 3);
    EXPECT_EQ(d.disableknobZoom, 0);
    EXPECT_EQ(d.disableFocus, 9) << "fields after the missing one are left as they were";

    DisableFunc w = {6, 7, 8, 0, 10}; // tilt, pan, joystick zoom, knob zoom, focus
    // Unlike the reader, the writer gets past the missing leaf: it adds it as the last line of
    // systemInfo, and the read that follows succeeds.
    ASSERT_EQ(modifyDisableFunc(path.c_str(), &w), 0);
    EXPECT_EQ(lastInfoLine(), "\t\t\t<disableknobZoom>0</disableknobZoom>\n");
    DisableFunc r = {};
    ASSERT_EQ(getDisableFunc(path.c_str(), &r), 0);
    EXPECT_EQ(r.disableTilt, 6);
    EXPECT_EQ(r.disablePan, 7);
    EXPECT_EQ(r.disablejoystickZoom, 8);
    EXPECT_EQ(r.disableknobZoom, 0);
    EXPECT_EQ(r.disableFocus, 10);

    EXPECT_EQ(getDisableFunc(path.c_str(), nullptr), -1);
    EXPECT_EQ(modifyDisableFunc(path.c_str(), nullptr), -1);
    EXPECT_EQ(getDisableFunc(nullptr, &r), -1);
    EXPECT_EQ(modifyDisableFunc(nullptr, &w), -1);
}

TEST_F(ConfigXml, AddingMissingDisableSwitchesKeepsThePresentOnes)
{
    // An earlier switch missing must not reset a later one the user set.
    removeLeaf("disablePan");
    removeLeaf("disableknobZoom");
    setLeaf("disableTilt", "1");
    setLeaf("disableFocus", "1");
    ASSERT_EQ(addMissingDisableFunc(path.c_str()), 0);
    DisableFunc r = {9, 9, 9, 9, 9};
    ASSERT_EQ(getDisableFunc(path.c_str(), &r), 0);
    EXPECT_EQ(r.disablePan, 0);
    EXPECT_EQ(r.disableTilt, 1);
    EXPECT_EQ(r.disableknobZoom, 0);
    EXPECT_EQ(r.disableFocus, 1);
    std::string after = readFile(path);
    ASSERT_EQ(addMissingDisableFunc(path.c_str()), 0);
    EXPECT_EQ(readFile(path), after) << "nothing missing: the file is not rewritten";
    EXPECT_EQ(addMissingDisableFunc(nullptr), -1);
}

TEST_F(ConfigXml, SavedLayoutComesFromTheCallbackAlone)
{
    // Saving the shipped file with its own values changes no byte.
    ASSERT_EQ(xmlModifyPanSpeedGrade(path.c_str(), 24), 0);
    EXPECT_EQ(readFile(path), factory);

    // Whatever layout a file had, a save lays it out as shipped: one leaf per line, three tabs.
    std::string squeezed;
    size_t firstLine = factory.find('\n') + 1;
    for (size_t i = firstLine; i < factory.size(); i++) {
        // Only newlines and tabs go. Spaces stay, because they can be part of a tag or a text, and
        // the first line is kept whole.
        if (factory[i] != '\n' && factory[i] != '\t') {
            squeezed += factory[i];
        }
    }
    ASSERT_TRUE(writeFile(path, factory.substr(0, firstLine) + squeezed));
    // The shipped value of this leaf is already 0, so the save changes nothing but the layout and
    // must give the factory bytes again.
    ASSERT_EQ(xmlModifyRockerSwitch(path.c_str(), 0), 0);
    EXPECT_EQ(readFile(path), factory);
}

TEST_F(ConfigXml, WriterGivesAnEmptyLeafItsText)
{
    setLeaf("sound", "");
    EXPECT_EQ(xmlGetSound(path.c_str()), XML_ERR_FAIL) << "an empty leaf has no text";
    ASSERT_EQ(xmlModifySound(path.c_str(), 1), 0);
    EXPECT_EQ(xmlGetSound(path.c_str()), SOUND_OFF);
    // The search includes the newline and three tabs, so a leaf that was empty must also come back
    // in the shipped layout.
    EXPECT_NE(readFile(path).find("\n\t\t\t<sound>OFF</sound>\n"), std::string::npos);
}

TEST_F(ConfigXml, ReadersNeverChangeTheFile)
{
    SysSetting s;
    DisableFunc d;
    bool b;
    xmlGetSysSetting(path.c_str(), &s);
    getDisableFunc(path.c_str(), &d);
    xmlGetActiveIf(path.c_str());
    xmlGetViscaResponse(path.c_str(), &b);
    xmlGetJoystickZ(path.c_str());
    EXPECT_EQ(readFile(path), factory);
    // The listing shows that no helper file was left beside config.xml either.
    EXPECT_EQ(dir.listing(), "config.xml");
}

TEST_F(ConfigXml, BrokenFilesFailEveryCall)
{
    struct {
        const char *label;
        std::string text;
    } const files[] = {
        {"not xml", "this is not xml <<<"},
        {"no systemInfo", replaceOnce(replaceOnce(factory, "<systemInfo>", "<other>"), "</systemInfo>", "</other>")},
        {"no systemConfig", replaceOnce(replaceOnce(factory, "<systemConfig>", "<x>"), "</systemConfig>", "</x>")},
    };
    for (const auto &f : files) {
        ASSERT_TRUE(writeFile(path, f.text));
        SysSetting s;
        DisableFunc d = {};
        bool b;
        EXPECT_EQ(xmlGetSysSetting(path.c_str(), &s), XML_ERR_FAIL) << f.label;
        EXPECT_EQ(xmlGetPanSpeedGrade(path.c_str()), XML_ERR_FAIL) << f.label;
        EXPECT_EQ(xmlGetViscaResponse(path.c_str(), &b), XML_ERR_FAIL) << f.label;
        // This writer adds its leaf when only the leaf is missing. Without the parent elements it
        // must fail instead of creating them.
        EXPECT_EQ(xmlModifyViscaResponse(path.c_str(), true), XML_ERR_FAIL) << f.label;
        EXPECT_EQ(xmlModifyPanSpeedGrade(path.c_str(), 3), XML_ERR_FAIL) << f.label;
        EXPECT_EQ(getDisableFunc(path.c_str(), &d), -1) << f.label;
        EXPECT_EQ(modifyDisableFunc(path.c_str(), &d), -1) << f.label;
        EXPECT_EQ(readFile(path), f.text) << f.label;
    }
    // A missing file is never created by a writer.
    std::string absent = dir.file("absent.xml");
    EXPECT_EQ(xmlModifySound(absent.c_str(), 1), XML_ERR_FAIL);
    EXPECT_FALSE(fileExists(absent));
    EXPECT_EQ(xmlModifySound(nullptr, 1), XML_ERR_FAIL);
}
