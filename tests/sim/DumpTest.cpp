// The dump line: its keys per kind of object, its numbers, colours and strings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "SmallForm.h"
#include "support/Json.h"

namespace simtest {
namespace {

using support::FindNode;
using support::Keys;
using support::TJson;

// Tests change the form through Form() and read it back through the script's own dump command,
// either as raw text from Line() or as a tree from Parsed().
class DumpTest : public ::testing::Test {
protected:
    // The seed lies above 2147483647 on purpose: printed as a signed 32-bit number it would come
    // out as -294967296.
    DumpTest() : Simulator(SmallGame(Log, 4000000000u)) {}

    // The cast holds because SmallGame builds a TSmallForm. Don't call this after a close command,
    // which leaves Simulator.Form() null.
    TSmallForm& Form() { return static_cast<TSmallForm&>(*Simulator.Form()); }
    // The dump as the script prints it.
    std::string Line() {
        std::ostringstream out;
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(Simulator.Execute("dump", out), std::nullopt);
        return out.str();
    }
    // Each call runs a new dump and returns a snapshot, so a change to the form shows only in a
    // later call.
    TJson Parsed() { return TJson::parse(Line()); }

    // Must stay declared before Simulator: members are destroyed in reverse order, and the form
    // still writes to the log when it is freed.
    TSmallFormLog Log;
    sim::TSimulator Simulator;
};

using TKeys = std::vector<std::string>;

// The order counts, because the key lists are compared as vectors.
const TKeys kControlKeys = {"name",    "class",       "tag",    "tagFloat",      "x",
                            "y",       "width",       "height", "rotationAngle", "visible",
                            "hitTest", "absoluteRect"};

// Puts the extra keys between absoluteRect and children, which comes last. With {"text"} the 12
// common keys become 14.
TKeys ControlWith(std::initializer_list<const char*> extra) {
    TKeys keys = kControlKeys;
    keys.insert(keys.end(), extra.begin(), extra.end());
    keys.push_back("children");
    return keys;
}

TEST_F(DumpTest, EachKindOfObjectHasExactlyItsKeysInTheFixedOrder) {
    const TJson dump = Parsed();
    EXPECT_EQ(Keys(dump), (TKeys{"time", "courseSeed", "form"}));
    // Flash animates a colour and Beat a float, yet both have this one set of keys.
    const TKeys animationKeys = {"name",       "class",     "tag",         "tagFloat", "running",
                                 "startValue", "stopValue", "currentTime", "inverse",  "children"};
    const struct {
        const char* Name;
        TKeys Keys;
    } kCases[] = {
        {"SmallForm",
         {"name", "class", "tag", "tagFloat", "clientWidth", "clientHeight", "caption",
          "children"}},
        {"Sky", ControlWith({"fillColor"})},
        {"Flash", animationKeys},
        {"Field", ControlWith({})},
        {"Wing", ControlWith({"fillColor", "startAngle", "endAngle"})},
        {"Beat", animationKeys},
        {"Caption", ControlWith({"text"})},
        {"Go", ControlWith({"text"})},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Name);
        const TJson* node = FindNode(dump.at("form"), c.Name);
        // Fatal, because the next line dereferences the node.
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Keys(*node), c.Keys);
    }
}

TEST_F(DumpTest, ChildrenFollowTheChildListControlsAndAnimationsAlike) {
    const TJson form = Parsed().at("form");
    // Lists the direct children only, in dump order.
    const auto names = [](const TJson& node) {
        TKeys out;
        for (const TJson& c : node.at("children")) out.push_back(c.at("name").get<std::string>());
        return out;
    };
    EXPECT_EQ(names(form), (TKeys{"Sky", "Field", "Caption", "Go"}));
    EXPECT_EQ(names(*FindNode(form, "Sky")), (TKeys{"Flash"}));
    EXPECT_EQ(names(*FindNode(form, "Field")), (TKeys{"Wing", "Pipe"}));

    // Moves Wing to the end of its parent's child list. The form variable above still holds the
    // old order, hence the new dump below.
    Form().Wing->BringToFront();
    EXPECT_EQ(names(*FindNode(Parsed().at("form"), "Field")), (TKeys{"Pipe", "Wing"}));
}

TEST_F(DumpTest, AClonesNameIsEmptyAndItsCopiedChildrenAreDumped) {
    scene::TObject* copy = Form().Field->Clone(Form());
    Form().AddObject(copy);
    const TJson form = Parsed().at("form");
    // The clone is found by position, as its empty name gives FindNode nothing to look for;
    // AddObject put it last.
    const TJson& last = form.at("children")[form.at("children").size() - 1];
    EXPECT_EQ(last.at("name").get<std::string>(), "");
    EXPECT_EQ(last.at("class").get<std::string>(), "TLayout");
    ASSERT_EQ(last.at("children").size(), 2u);
    EXPECT_EQ(last.at("children")[0].at("class").get<std::string>(), "TPie");
}

TEST_F(DumpTest, TopLevelNumbersAreTheCounterAndTheCourseSeedAsUnsignedIntegers) {
    std::ostringstream sink;
    // Brings the counter from 0 to its 32-bit maximum, so the step of 2 wraps it to 1.
    ASSERT_EQ(Simulator.Execute("advance 4294967295", sink), std::nullopt);
    ASSERT_EQ(Simulator.Execute("step 2", sink), std::nullopt);
    const std::string line = Line();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It works on the raw text to pin the spacing and the number format too.
    EXPECT_EQ(line.rfind("{\"time\": 1, \"courseSeed\": 4000000000, \"form\": {", 0), 0u) << line;
}

// The numbers as written, read back as 32-bit floats.
TEST_F(DumpTest, FloatsReadBackToTheSameFloatAndWholeValuesHaveNoFraction) {
    // Kept in a named variable because the references below, and those in the table, point into
    // it.
    const TJson form = Parsed().at("form");
    const TJson& sky = *FindNode(form, "Sky");
    const TJson& field = *FindNode(form, "Field");
    const TJson& wing = *FindNode(form, "Wing");
    const TJson& beat = *FindNode(form, "Beat");
    // Text pins how the number is written, Expected what it means. "0.1" would read back to the
    // same float as "0.100000001" but fail the text check.
    const struct {
        const TJson& Value;
        float Expected;
        const char* Text;
    } kCases[] = {
        {sky.at("tagFloat"), 0.1f, "0.100000001"},
        {field.at("x"), 20.5f, "20.5"},
        {wing.at("startAngle"), 1.0f / 3.0f, "0.333333343"},
        {beat.at("stopValue"), 123456792.0f, "123456792"},
        {beat.at("startValue"), 0.0f, "0"},
        {form.at("clientWidth"), 400, "400"},
        {sky.at("tag"), -7, "-7"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Text);
        // Written as the shortest text that reads back to its value.
        EXPECT_EQ(c.Value.dump(), c.Text);
        EXPECT_EQ(c.Value.get<float>(), c.Expected);
    }
}

// Wing's corner is Field's (20.5, 30) plus an offset of (150, 50), and it measures 40 by 40. These
// values are exact in binary, so plain equality works.
TEST_F(DumpTest, AbsoluteRectFollowsTheTransformsAndIsNotNormalised) {
    const TJson form = Parsed().at("form");
    const TJson& wing = (*FindNode(form, "Wing")).at("absoluteRect");
    ASSERT_EQ(wing.size(), 4u);
    EXPECT_EQ(wing[0].get<float>(), 170.5f);
    EXPECT_EQ(wing[1].get<float>(), 80.0f);
    EXPECT_EQ(wing[2].get<float>(), 210.5f);
    EXPECT_EQ(wing[3].get<float>(), 120.0f);
    // The pipe is turned a quarter clockwise about its centre: its local (0, 0) lands at the
    // right, its (Width, Height) at the left, so Right < Left.
    const TJson& pipe = (*FindNode(form, "Pipe")).at("absoluteRect");
    // Taken from the live form instead of literals, since the turned corners may carry rounding;
    // the dump must reproduce them exactly, in the order left, top, right, bottom.
    const scene::TRectF expected = Form().Pipe->AbsoluteRect();
    EXPECT_EQ(pipe[0].get<float>(), expected.Left);
    EXPECT_EQ(pipe[1].get<float>(), expected.Top);
    EXPECT_EQ(pipe[2].get<float>(), expected.Right);
    EXPECT_EQ(pipe[3].get<float>(), expected.Bottom);
    // Fails if the dump ever sorts the edges.
    EXPECT_LT(pipe[2].get<float>(), pipe[0].get<float>());
}

TEST_F(DumpTest, ColoursAreHexStringsAndAGradientShowsItsFirstPoint) {
    // Set before the dump is taken; the eight hex digits must come back unchanged behind an x.
    Form().Pipe->Fill().SetColor(0xFFFFA500);
    const TJson form = Parsed().at("form");
    EXPECT_EQ((*FindNode(form, "Sky")).at("fillColor").get<std::string>(), "xFF112233");
    EXPECT_EQ((*FindNode(form, "Pipe")).at("fillColor").get<std::string>(), "xFFFFA500");
    EXPECT_EQ((*FindNode(form, "Wing")).at("fillColor").get<std::string>(), "xFFE0E0E0");
    // A colour animation writes its start and stop values as strings, where Beat's are numbers.
    EXPECT_EQ((*FindNode(form, "Flash")).at("startValue").get<std::string>(), "xFF000000");
    EXPECT_EQ((*FindNode(form, "Flash")).at("stopValue").get<std::string>(), "x80E0E0E0");
}

TEST_F(DumpTest, TextsAreEscapedAndReadBackExactly) {
    const std::string line = Line();
    // Fatal, because back() on an empty string is undefined.
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "the dump is one line";
    // In the raw literal each backslash stands for itself, so this matches the escapes as written.
    // It stops before the closing quote; the whole text is compared after parsing.
    EXPECT_NE(line.find(R"("text": "say \"hi\"\\\nnext\tline\u0001 )"), std::string::npos) << line;
    const TJson form = TJson::parse(line).at("form");
    EXPECT_EQ((*FindNode(form, "Caption")).at("text").get<std::string>(), TSmallForm::kEscapedText);
    EXPECT_EQ(form.at("caption").get<std::string>(), "Small \"form\"");
    EXPECT_EQ((*FindNode(form, "Go")).at("text").get<std::string>(), "");
}

TEST_F(DumpTest, BooleansAndAnimationStateFollowTheScene) {
    // Not const, as a second dump replaces it after the changes below.
    TJson form = Parsed().at("form");
    EXPECT_FALSE((*FindNode(form, "Beat")).at("running").get<bool>());
    EXPECT_TRUE((*FindNode(form, "Field")).at("hitTest").get<bool>());
    EXPECT_FALSE((*FindNode(form, "Wing")).at("hitTest").get<bool>());

    Form().Go->SetVisible(false);
    Form().Beat->SetInverse(true);
    form = Parsed().at("form");
    EXPECT_FALSE((*FindNode(form, "Go")).at("visible").get<bool>());
    EXPECT_TRUE((*FindNode(form, "Beat")).at("inverse").get<bool>());
}

TEST_F(DumpTest, ANonFiniteFloatIsWrittenAsNullSoTheLineStaysJson) {
    Form().Sky->SetTagFloat(std::numeric_limits<float>::quiet_NaN());
    Form().Field->SetTagFloat(-std::numeric_limits<float>::infinity());
    // Parsing is part of the check: JSON has no literal for NaN or infinity, so a bare one would
    // spoil the line.
    const TJson form = Parsed().at("form");
    EXPECT_TRUE((*FindNode(form, "Sky")).at("tagFloat").is_null());
    EXPECT_TRUE((*FindNode(form, "Field")).at("tagFloat").is_null());
}

}  // namespace
}  // namespace simtest
