// The dump line: its keys per kind of object, its numbers, colours and strings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Json.h"
#include "SmallForm.h"

namespace simtest {
namespace {

class DumpTest : public ::testing::Test {
protected:
    DumpTest() : Simulator(SmallGame(Log, 4000000000u)) {}

    TSmallForm& Form() { return static_cast<TSmallForm&>(*Simulator.Form()); }
    // The dump as the script prints it.
    std::string Line() {
        std::ostringstream out;
        EXPECT_EQ(Simulator.Execute("dump", out), std::nullopt);
        return out.str();
    }
    TJson Parsed() { return TJson::Parse(Line()); }

    TSmallFormLog Log;
    sim::TSimulator Simulator;
};

using TKeys = std::vector<std::string>;

const TKeys kControlKeys = {"name",     "class",  "tag",    "tagFloat",
                            "x",        "y",      "width",  "height",
                            "rotationAngle", "visible", "hitTest", "absoluteRect"};

TKeys ControlWith(std::initializer_list<const char*> extra) {
    TKeys keys = kControlKeys;
    keys.insert(keys.end(), extra.begin(), extra.end());
    keys.push_back("children");
    return keys;
}

TEST_F(DumpTest, EachKindOfObjectHasExactlyItsKeysInTheFixedOrder) {
    const TJson dump = Parsed();
    EXPECT_EQ(dump.Keys(), (TKeys{"time", "courseSeed", "form"}));
    const TKeys animationKeys = {"name",       "class",     "tag",         "tagFloat", "running",
                                 "startValue", "stopValue", "currentTime", "inverse",  "children"};
    const struct {
        const char* Name;
        TKeys Keys;
    } kCases[] = {
        {"SmallForm", {"name", "class", "tag", "tagFloat", "clientWidth", "clientHeight", "caption",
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
        const TJson* node = FindNode(dump["form"], c.Name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Keys(), c.Keys);
    }
}

TEST_F(DumpTest, ChildrenFollowTheChildListControlsAndAnimationsAlike) {
    const TJson form = Parsed()["form"];
    const auto names = [](const TJson& node) {
        TKeys out;
        for (const TJson& c : node["children"].Items()) out.push_back(c["name"].String());
        return out;
    };
    EXPECT_EQ(names(form), (TKeys{"Sky", "Field", "Caption", "Go"}));
    EXPECT_EQ(names(*FindNode(form, "Sky")), (TKeys{"Flash"}));
    EXPECT_EQ(names(*FindNode(form, "Field")), (TKeys{"Wing", "Pipe"}));

    Form().Wing->BringToFront();
    EXPECT_EQ(names(*FindNode(Parsed()["form"], "Field")), (TKeys{"Pipe", "Wing"}));
}

TEST_F(DumpTest, AClonesNameIsEmptyAndItsCopiedChildrenAreDumped) {
    scene::TFmxObject* copy = Form().Field->Clone(Form());
    Form().AddObject(copy);
    const TJson form = Parsed()["form"];
    const TJson& last = form["children"][form["children"].Size() - 1];
    EXPECT_EQ(last["name"].String(), "");
    EXPECT_EQ(last["class"].String(), "TLayout");
    ASSERT_EQ(last["children"].Size(), 2u);
    EXPECT_EQ(last["children"][0]["class"].String(), "TPie");
}

TEST_F(DumpTest, TopLevelNumbersAreTheCounterAndTheCourseSeedAsUnsignedIntegers) {
    std::ostringstream sink;
    ASSERT_EQ(Simulator.Execute("advance 4294967295", sink), std::nullopt);
    ASSERT_EQ(Simulator.Execute("step 2", sink), std::nullopt);
    const std::string line = Line();
    EXPECT_EQ(line.rfind("{\"time\": 1, \"courseSeed\": 4000000000, \"form\": {", 0), 0u) << line;
}

// The numbers as written, read back as 32-bit floats.
TEST_F(DumpTest, FloatsReadBackToTheSameFloatAndWholeValuesHaveNoFraction) {
    const TJson form = Parsed()["form"];
    const TJson& sky = *FindNode(form, "Sky");
    const TJson& field = *FindNode(form, "Field");
    const TJson& wing = *FindNode(form, "Wing");
    const TJson& beat = *FindNode(form, "Beat");
    const struct {
        const TJson& Value;
        float Expected;
        const char* Text;
    } kCases[] = {
        {sky["tagFloat"], 0.1f, "0.100000001"},
        {field["x"], 20.5f, "20.5"},
        {wing["startAngle"], 1.0f / 3.0f, "0.333333343"},
        {beat["stopValue"], 123456792.0f, "123456792"},
        {beat["startValue"], 0.0f, "0"},
        {form["clientWidth"], 400, "400"},
        {sky["tag"], -7, "-7"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(c.Value.NumberText(), c.Text);
        EXPECT_EQ(c.Value.Float(), c.Expected);
    }
}

TEST_F(DumpTest, AbsoluteRectFollowsTheTransformsAndIsNotNormalised) {
    const TJson form = Parsed()["form"];
    const TJson& wing = (*FindNode(form, "Wing"))["absoluteRect"];
    ASSERT_EQ(wing.Size(), 4u);
    EXPECT_EQ(wing[0].Float(), 170.5f);
    EXPECT_EQ(wing[1].Float(), 80.0f);
    EXPECT_EQ(wing[2].Float(), 210.5f);
    EXPECT_EQ(wing[3].Float(), 120.0f);
    // The pipe is turned a quarter clockwise about its centre: its local (0, 0) lands at the
    // right, its (Width, Height) at the left, so Right < Left.
    const TJson& pipe = (*FindNode(form, "Pipe"))["absoluteRect"];
    const scene::TRectF expected = Form().Pipe->AbsoluteRect();
    EXPECT_EQ(pipe[0].Float(), expected.Left);
    EXPECT_EQ(pipe[1].Float(), expected.Top);
    EXPECT_EQ(pipe[2].Float(), expected.Right);
    EXPECT_EQ(pipe[3].Float(), expected.Bottom);
    EXPECT_LT(pipe[2].Float(), pipe[0].Float());
}

TEST_F(DumpTest, ColoursAreHexStringsAndAGradientShowsItsFirstPoint) {
    Form().Pipe->Fill().SetColor(0xFFFFA500);
    const TJson form = Parsed()["form"];
    EXPECT_EQ((*FindNode(form, "Sky"))["fillColor"].String(), "xFF112233");
    EXPECT_EQ((*FindNode(form, "Pipe"))["fillColor"].String(), "xFFFFA500");
    EXPECT_EQ((*FindNode(form, "Wing"))["fillColor"].String(), "xFFE0E0E0");
    EXPECT_EQ((*FindNode(form, "Flash"))["startValue"].String(), "xFF000000");
    EXPECT_EQ((*FindNode(form, "Flash"))["stopValue"].String(), "x80E0E0E0");
}

TEST_F(DumpTest, TextsAreEscapedAndReadBackExactly) {
    const std::string line = Line();
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "the dump is one line";
    EXPECT_NE(line.find(R"("text": "say \"hi\"\\\nnext\tline\u0001 )"), std::string::npos) << line;
    const TJson form = TJson::Parse(line)["form"];
    EXPECT_EQ((*FindNode(form, "Caption"))["text"].String(), TSmallForm::kEscapedText);
    EXPECT_EQ(form["caption"].String(), "Small \"form\"");
    EXPECT_EQ((*FindNode(form, "Go"))["text"].String(), "");
}

TEST_F(DumpTest, BooleansAndAnimationStateFollowTheScene) {
    TJson form = Parsed()["form"];
    EXPECT_FALSE((*FindNode(form, "Beat"))["running"].Bool());
    EXPECT_TRUE((*FindNode(form, "Field"))["hitTest"].Bool());
    EXPECT_FALSE((*FindNode(form, "Wing"))["hitTest"].Bool());

    Form().Go->SetVisible(false);
    Form().Beat->SetInverse(true);
    form = Parsed()["form"];
    EXPECT_FALSE((*FindNode(form, "Go"))["visible"].Bool());
    EXPECT_TRUE((*FindNode(form, "Beat"))["inverse"].Bool());
}

TEST_F(DumpTest, ANonFiniteFloatIsWrittenAsNullSoTheLineStaysJson) {
    Form().Sky->SetTagFloat(std::numeric_limits<float>::quiet_NaN());
    Form().Field->SetTagFloat(-std::numeric_limits<float>::infinity());
    const TJson form = Parsed()["form"];
    EXPECT_TRUE((*FindNode(form, "Sky"))["tagFloat"].IsNull());
    EXPECT_TRUE((*FindNode(form, "Field"))["tagFloat"].IsNull());
}

}  // namespace
}  // namespace simtest
