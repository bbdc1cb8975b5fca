// The tools' profiles and claims as the plug-in writes them: each --profile
// name gives its profile and claim, the description the tools measure is
// the one the plug-in lays out (so that what they refuse is what it would
// refuse), a choice's description stays its own when copied, and the
// options' texts are checked as one line each.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "format/elements.h"
#include "host/driver/scene_driver.h"
#include "host/profile_choice.h"
#include "scene/scene.h"
#include "tests/support/element_walker.h"
#include "tools/failure.h"
#include "tools/profile_options.h"

namespace {

namespace element = cgmformat::element;
using cgmhost::ClaimDetails;
using cgmhost::ProfileChoice;

// The plug-in's own functions, linked into this test and listed in the order start, put, shut
// down. The conversions below call them in this process, so the bytes measured are those the
// plug-in itself writes.
const cgmscene::EntryPoints kLinkedPlugin{startTrgCGM, putCGMobject, shutDownCGMtrg};

// The picture has a metafile name but no description, so no claim text in the output can come from
// the scene. The name "part" is what BEGIN METAFILE holds when no ICN takes its place.
constexpr const char* kScene = R"({"picture": {"metafileName": "part", "frame": [0, 0, 100, 100]},
  "objects": [{"circle": {"centre": [50, 50], "radius": 20}}]})";

// The returned pointer owns the scene. In a call such as written(choice, *scene()) the temporary
// lives to the end of the full expression, which is long enough because written() returns only the
// walked elements. A text that does not parse throws SceneError.
std::unique_ptr<cgmscene::Scene> scene(const std::string& text = kScene) {
    return cgmscene::parseScene(text, "part.json", "", {});
}

// The metafile the linked plug-in writes of the scene under the choice;
// nullopt when the target does not start.
std::optional<std::vector<cgmtest::WalkedElement>> written(const ProfileChoice& choice,
                                                           const cgmscene::Scene& picture) {
    cgmhost::ReferenceHost host;
    // The choice has to be applied before the conversion, which learns of the profile only through
    // the host. The host is new in each call, so nothing is left over from an earlier choice.
    choice.applyTo(host);
    cgmhost::MemorySink sink;
    // A conversion that is not done gives nullopt, and walkElements returns an optional of its
    // own. A value therefore means both that the conversion finished and that its bytes could be
    // walked as elements.
    if (!cgmscene::convertScene(picture, kLinkedPlugin, host, &sink.sink).done) return std::nullopt;
    return cgmtest::walkElements(sink.bytes);
}

// The text of a short string element; nullopt when the file has none.
std::optional<std::string> shortString(const std::vector<cgmtest::WalkedElement>& elements,
                                       cgmformat::ElementCode code) {
    // The first element with the code decides. Its first data byte is the length of a short-form
    // string and is skipped: 04 70 61 72 74 gives "part". The element must hold at least that
    // byte.
    for (const cgmtest::WalkedElement& e : elements)
        if (e.code() == code) return std::string(e.data.begin() + 1, e.data.end());
    return std::nullopt;
}

// The name has to be in the table, because the pointer is dereferenced whatever the check says.
// EXPECT is used since the ASSERT macros need a function that returns void.
const cgmhost::NamedProfile& named(const char* name) {
    const cgmhost::NamedProfile* profile = cgmhost::findProfile(name);
    EXPECT_NE(profile, nullptr) << name;
    return *profile;
}

// ---- the table ----------------------------------------------------------------

struct ProfileCase {
    const char* name;
    std::optional<std::string> profileId;  // what the description claims; nullopt: no claim
};

class ProfileName : public testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileName, WritesItsClaim) {
    const auto elements = written(ProfileChoice(named(GetParam().name)), *scene());
    ASSERT_TRUE(elements.has_value());
    const std::optional<std::string> description = shortString(*elements, element::kMetafileDescription);
    // An element that is absent and one without a ProfileId both count as no claim, which is why
    // value_or("") stands in for a missing text. The message dereferences the optional only on
    // failure, and then a text was found.
    if (!GetParam().profileId) {
        EXPECT_EQ(description.value_or("").find("ProfileId"), std::string::npos) << *description;
        return;
    }
    ASSERT_TRUE(description.has_value());
    // Offset 0 means that the description begins with the claim. The closing quote is part of the
    // text searched for, so a longer profile name with the same beginning does not pass.
    EXPECT_EQ(description->find("\"ProfileId:" + *GetParam().profileId + "\""), 0u) << *description;
}

// The option's name and the claim it writes are separate texts: "ata" claims "ATA
// GRAPHICS.GREXCHANGE". The interchange and exact profiles make no claim.
INSTANTIATE_TEST_SUITE_P(Tools, ProfileName,
                         testing::ValuesIn(std::vector<ProfileCase>{{"interchange", std::nullopt},
                                                                    {"exact", std::nullopt},
                                                                    {"webcgm", "WebCGM"},
                                                                    {"s1000d", "S1000D"},
                                                                    {"ata", "ATA GRAPHICS.GREXCHANGE"}}));

// The lookup is exact, capitals included: "webcgm" is a profile and "WebCGM" is not. The sizes are
// compared so that the list of names stays as long as the table.
TEST(ProfileNames, AnUnknownNameIsNone) {
    EXPECT_EQ(cgmhost::findProfile("lossless"), nullptr);
    EXPECT_EQ(cgmhost::findProfile("WebCGM"), nullptr);
    EXPECT_EQ(cgmhost::profileNames().size(), cgmhost::namedProfiles().size());
}

// ---- dates ----------------------------------------------------------------------

struct DateCase {
    const char* text;
    bool date;
};

class CalendarDate : public testing::TestWithParam<DateCase> {};

TEST_P(CalendarDate, IsADayOfTheCalendar) { EXPECT_EQ(cgmhost::isCalendarDate(GetParam().text), GetParam().date); }

// The leap year rule is tried at centuries: 2000 divides by 400 and has a 29 February, 1900 does
// not. Year 0 is refused and 00010101 is accepted. " 2026122" and "+2026122" have eight
// characters, but a space or a sign is not a digit, even where a number parser would take it.
INSTANTIATE_TEST_SUITE_P(Dates, CalendarDate,
                         testing::ValuesIn(std::vector<DateCase>{
                             {"20261226", true},  {"20240229", true},  {"20000229", true},   {"19000229", false},
                             {"20230229", false}, {"20260431", false}, {"20260430", true},   {"20261231", true},
                             {"20261301", false}, {"20260001", false}, {"20261200", false},  {"00000101", false},
                             {"00010101", true},  {"2026122", false},  {"202612260", false}, {"2026-12-2", false},
                             {"2026122a", false}, {"", false},         {" 2026122", false},  {"+2026122", false}}));

// ---- the description's length -----------------------------------------------------

struct LengthCase {
    const char* profile;
    ClaimDetails details;
};

class DescriptionLength : public testing::TestWithParam<LengthCase> {};

TEST_P(DescriptionLength, IsWhatThePlugInLaysOut) {
    const ProfileChoice choice(named(GetParam().profile), GetParam().details);
    const auto elements = written(choice, *scene());
    ASSERT_TRUE(elements.has_value());
    const std::optional<std::string> description = shortString(*elements, element::kMetafileDescription);
    ASSERT_TRUE(description.has_value());
    // shortString has dropped the length byte, so both sides count the text alone. This ties the
    // tools' calculation to the plug-in's layout: a change to the items on one side only shows up
    // here.
    EXPECT_EQ(cgmhost::descriptionBytes(choice.profile().claim, choice.details()), description->size()) << *description;
}

// The details are edition, source, date and ICN, in that order. Empty details measure the default
// edition of each claim. The S1000D case includes an ICN, which goes into BEGIN METAFILE and must
// add nothing to the description's length.
INSTANTIATE_TEST_SUITE_P(Claims, DescriptionLength,
                         testing::ValuesIn(std::vector<LengthCase>{
                             {"webcgm", {}},
                             {"s1000d", {}},
                             {"ata", {}},
                             {"webcgm", {"2.0", "cgmtarget 0.1.0", "20261226", std::nullopt}},
                             {"s1000d", {std::nullopt, "X", "20261226", "ICN-A-B"}},
                             {"ata", {"2.10", std::nullopt, "20261226", std::nullopt}},
                         }));

// A description of 254 bytes is written, and one byte more is what both the
// tools and the plug-in refuse.
TEST(DescriptionLength, TheToolsRefuseWhatThePlugInRefuses) {
    for (const cgmhost::NamedProfile& profile : cgmhost::namedProfiles()) {
        // A profile without a claim writes no profile description, so it has no length to bring to
        // the limit.
        if (profile.claim == cgmhost::kNoClaim) continue;
        // The source is present but empty, so that the bytes of its label, quotes and comma are
        // already counted when the filling is worked out.
        ClaimDetails details{std::nullopt, "", "20261226", std::nullopt};
        // For webcgm the three fixed items take 55 bytes, an empty source 10 and the date 16,
        // together 81. That leaves 254 - 81 = 173 bytes of 's'.
        details.source->assign(254 - cgmhost::descriptionBytes(profile.claim, details), 's');
        ASSERT_EQ(cgmhost::descriptionBytes(profile.claim, details), 254u);
        EXPECT_EQ(cgmhost::descriptionProblem(profile.claim, details), "");
        EXPECT_TRUE(written(ProfileChoice(profile, details), *scene()).has_value()) << profile.name;
        // One byte more makes 255. In the short form of a CGM string that length byte announces
        // the long form, so 254 is the longest text it can hold.
        details.source->push_back('s');
        EXPECT_NE(cgmhost::descriptionProblem(profile.claim, details), "");
        EXPECT_FALSE(written(ProfileChoice(profile, details), *scene()).has_value()) << profile.name;
    }
}

// ---- a choice's own storage ----------------------------------------------------------

TEST(ProfileChoice, ACopyDescribesFromItsOwnTexts) {
    // The optional lets the original be destroyed while its copies live on. A copy that still
    // pointed at the original's texts would then describe from freed memory.
    std::optional<ProfileChoice> original;
    original.emplace(named("s1000d"), ClaimDetails{"4.2", "copied source", "20261226", "ICN-COPIED"});
    // It starts as another profile, so the assignment has to replace the profile as well as the
    // texts.
    ProfileChoice assigned(named("webcgm"));
    assigned = *original;
    const ProfileChoice constructed(*original);
    original.reset();
    // The cast gives both pointers the same type, which the braced list needs in order to be
    // deduced.
    for (const ProfileChoice* choice : {static_cast<const ProfileChoice*>(&assigned), &constructed}) {
        const auto elements = written(*choice, *scene());
        ASSERT_TRUE(elements.has_value());
        EXPECT_EQ(shortString(*elements, element::kBeginMetafile), "ICN-COPIED");
        EXPECT_EQ(shortString(*elements, element::kMetafileDescription),
                  R"("ProfileId:S1000D","ProfileEd:4.2","ColourClass:colour","Source:copied source","Date:20261226")");
    }
}

// The same details go to three profiles that do not take the ICN. Each conversion still succeeds
// and keeps the picture's name "part", so an ICN that does not apply is passed over here and not
// refused.
TEST(ProfileChoice, TheIcnNamesOnlyAnS1000dFile) {
    const ClaimDetails details{std::nullopt, std::nullopt, std::nullopt, "ICN-ELSEWHERE"};
    for (const char* profile : {"webcgm", "ata", "interchange"}) {
        const auto elements = written(ProfileChoice(named(profile), details), *scene());
        ASSERT_TRUE(elements.has_value());
        EXPECT_EQ(shortString(*elements, element::kBeginMetafile), "part") << profile;
    }
}

// ---- the options ------------------------------------------------------------------------

cgmtool::ProfileOptions options(const char* profile, ClaimDetails given) {
    // Inside this body the variable hides the function of the same name.
    cgmtool::ProfileOptions options;
    options.profile = profile;
    options.given = std::move(given);
    return options;
}

// The command line's texts take the place of the picture's one by one,
// over the tool's own Source.
TEST(ProfileOptions, TheCommandLineOverridesThePictureFieldByField) {
    // The work has two steps: checkProfileOptions judges the command line once, and chooseProfile
    // then merges the result with each picture's texts. Only the source is given here, so the
    // other three come from the picture.
    const cgmtool::ChosenProfile chosen =
        cgmtool::checkProfileOptions(options("s1000d", {std::nullopt, "given source", std::nullopt, std::nullopt}));
    const ProfileChoice choice = cgmtool::chooseProfile(chosen, {"4.2", "the scene's source", "20261226", "ICN-SCENE"});
    EXPECT_EQ(choice.details().edition, "4.2");
    EXPECT_EQ(choice.details().source, "given source");
    EXPECT_EQ(choice.details().date, "20261226");
    EXPECT_EQ(choice.details().icn, "ICN-SCENE");
    // The same checked options with an empty picture give no ICN, so nothing of the picture before
    // has stayed in them.
    EXPECT_EQ(cgmtool::chooseProfile(chosen, {}).details().icn, std::nullopt);
    // With neither a given source nor one from the picture, the tool names itself as the source.
    // The date has no such default and stays absent.
    const cgmtool::ChosenProfile plain = cgmtool::checkProfileOptions(options("webcgm", {}));
    EXPECT_EQ(cgmtool::chooseProfile(plain).details().source, cgmhost::toolSource());
    EXPECT_EQ(cgmtool::chooseProfile(plain).details().date, std::nullopt);
}

// The option arrives as UTF-8 and is kept in the metafile's character set: the two bytes C3 A9
// become the single byte E9. Lengths are therefore counted in Latin-1 bytes.
TEST(ProfileOptions, TextsAreLatin1) {
    const cgmtool::ChosenProfile chosen =
        cgmtool::checkProfileOptions(options("webcgm", {std::nullopt, "caf\xC3\xA9", std::nullopt, std::nullopt}));
    EXPECT_EQ(chosen.given.source, "caf\xE9");
}

struct RefusedCase {
    const char* profile;
    ClaimDetails given;
    const char* message;
};

class RefusedOptions : public testing::TestWithParam<RefusedCase> {};

// The whole message is compared, so a change of wording has to be made in the table too. FAIL()
// returns from the test and throws nothing, so the handler does not catch it; an exception of
// another type fails the test.
TEST_P(RefusedOptions, AreAUsageMistakeOfOneLine) {
    try {
        cgmtool::checkProfileOptions(options(GetParam().profile, GetParam().given));
        FAIL() << "accepted";
    } catch (const cgmtool::Failure& failure) {
        EXPECT_EQ(failure.exitCode, cgmtool::kBadUsage);
        EXPECT_EQ(failure.message, GetParam().message);
    }
}

// The webcgm items around a source and a date take 81 bytes, so this source makes 81 + 230 = 311,
// the number in the last message below.
const std::string kLongSource(230, 's');

// The date has two separate refusals: "2026-12-26" has the wrong form, while "20261332" has eight
// digits but no such month or day. The sum of the lengths is refused without naming one option,
// since no single text is at fault.
INSTANTIATE_TEST_SUITE_P(
    Options, RefusedOptions,
    testing::ValuesIn(std::vector<RefusedCase>{
        {"webcgm",
         {std::nullopt, std::nullopt, "20261332", std::nullopt},
         "--date: \"20261332\" is not a day of the calendar"},
        {"webcgm",
         {std::nullopt, std::nullopt, "2026-12-26", std::nullopt},
         "--date: expected a date YYYYMMDD, found \"2026-12-26\""},
        {"webcgm",
         {std::nullopt, std::nullopt, std::nullopt, "ICN-A"},
         "--icn needs --profile s1000d; the webcgm profile names the metafile by its metafile name"},
        {"interchange",
         {std::nullopt, "X", std::nullopt, std::nullopt},
         "--source needs --profile webcgm, s1000d or ata; the interchange profile writes no profile description"},
        {"exact",
         {std::nullopt, std::nullopt, std::nullopt, "ICN-A"},
         "--icn needs --profile s1000d; the exact profile names the metafile by its metafile name"},
        {"s1000d", {std::nullopt, std::nullopt, std::nullopt, "A-B"}, "--icn: \"A-B\" is not an ICN (\"ICN-...\")"},
        {"ata",
         {std::nullopt, "say \"hi\"", std::nullopt, std::nullopt},
         "--source: holds a double quote, which would end its item of the metafile description"},
        {"ata",
         {"2.8\n", std::nullopt, std::nullopt, std::nullopt},
         "--edition: holds the control character 0x0A, which has no place in the metafile description"},
        {"ata", {"", std::nullopt, std::nullopt, std::nullopt}, "--edition: is empty"},
        {"webcgm",
         {std::nullopt, "\xE2\x82\xAC", std::nullopt, std::nullopt},
         "--source: \"\xE2\x82\xAC\" (U+20AC) is not in ISO 8859-1 (Latin-1), the character set of the metafile"},
        {"webcgm",
         {std::nullopt, kLongSource, "20261226", std::nullopt},
         "the metafile description would be 311 bytes long, and it holds at most 254; shorten the source or the "
         "edition"},
    }));

// --icn names one metafile.
TEST(ProfileOptions, AnIcnIsForOneMetafile) {
    const cgmtool::ChosenProfile chosen =
        cgmtool::checkProfileOptions(options("s1000d", {std::nullopt, std::nullopt, std::nullopt, "ICN-A"}));
    // The third argument is the reason as the caller words it, and it is put after "but" in the
    // message. With a count of one it is not used.
    EXPECT_NO_THROW(cgmtool::refuseSharedIcn(chosen, 1, "one"));
    try {
        cgmtool::refuseSharedIcn(chosen, 2, "2 scenes were given");
        FAIL() << "accepted";
    } catch (const cgmtool::Failure& failure) {
        EXPECT_EQ(failure.message, "--icn names the one metafile it is the ICN of, but 2 scenes were given");
    }
}

// A picture's own texts can make the description too long: bad input of
// that scene, not a usage mistake.
TEST(ProfileOptions, APictureTooLongToDescribeIsBadInput) {
    // The options alone pass, since they give no text. The picture's source then makes 55 + 10 +
    // 230 = 295 bytes without a date, past the 254 allowed. The exit code tells this apart from a
    // mistake on the command line.
    const cgmtool::ChosenProfile chosen = cgmtool::checkProfileOptions(options("webcgm", {}));
    try {
        cgmtool::chooseProfile(chosen, {std::nullopt, kLongSource, std::nullopt, std::nullopt});
        FAIL() << "accepted";
    } catch (const cgmtool::Failure& failure) {
        EXPECT_EQ(failure.exitCode, cgmtool::kBadInput);
    }
}

// ---- the scene's picture ---------------------------------------------------------------

TEST(SceneDescription, IsReadFromThePicture) {
    const auto read = scene(R"({"picture": {"frame": [0, 0, 9, 9], "description": {"source": "Draw \u00e9", "date":
        "20261226", "edition": "2.1", "icn": "ICN-X"}}, "objects": []})");
    EXPECT_EQ(read->picture.description.source, "Draw \xE9");
    EXPECT_EQ(read->picture.description.date, "20261226");
    EXPECT_EQ(read->picture.description.edition, "2.1");
    EXPECT_EQ(read->picture.description.icn, "ICN-X");
}

struct SceneMistake {
    const char* description;
    const char* message;
};

class SceneDescriptionMistake : public testing::TestWithParam<SceneMistake> {};

// The description is spliced into a picture that is otherwise well formed, so the single message
// expected can only come from it. Only a part of the message is compared, the part with the path
// to the field.
TEST_P(SceneDescriptionMistake, IsLocated) {
    const std::string text = std::string(R"({"picture": {"frame": [0, 0, 9, 9], "description": )") +
                             GetParam().description + R"(}, "objects": []})";
    try {
        scene(text);
        FAIL() << "accepted";
    } catch (const cgmscene::SceneError& error) {
        ASSERT_EQ(error.messages().size(), 1u);
        EXPECT_NE(error.messages()[0].find(GetParam().message), std::string::npos) << error.messages()[0];
    }
}

// The last case has a key the description does not know, so the message is matched by the path of
// the object that holds it.
INSTANTIATE_TEST_SUITE_P(
    Scenes, SceneDescriptionMistake,
    testing::ValuesIn(std::vector<SceneMistake>{
        {R"({"date": "20260230"})", "picture.description.date: \"20260230\" is not a day of the calendar"},
        {R"({"icn": "DMC-1"})", "picture.description.icn: \"DMC-1\" is not an ICN"},
        {R"({"source": "\u20ac"})", "picture.description.source: \"\xE2\x82\xAC\" (U+20AC) is not in ISO 8859-1"},
        {R"({"author": "me"})", "picture.description"},
    }));

}  // namespace
