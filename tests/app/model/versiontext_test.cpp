/*
 * Checks the version-text helpers. FromString reads an eight-hex-digit device version into a
 * VersionTriple, and ToSemanticString writes the triple in dotted form. FromSemanticString reads
 * dotted text back into a triple. AppletListModel::DecideStatus chooses "update", "latest" or
 * "none" from an installed and an offered version. The dot helpers convert between packed and
 * dotted forms, for firmware and for applet versions. Each is checked against tables of examples,
 * and the tables include inputs that must throw.
 */
#include "versiontext.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "appletlistmodel.h"

namespace {

struct DeviceVersionCase {
    const char* device;
    uint32_t major, minor, patch;
    const char* semantic;
};

class DeviceVersion : public ::testing::TestWithParam<DeviceVersionCase> {};

TEST_P(DeviceVersion, DecodesAndWrites) {
    const DeviceVersionCase& c = GetParam();
    const VersionTriple v = FromString(c.device);
    EXPECT_EQ(v.major, c.major);
    EXPECT_EQ(v.minor, c.minor);
    EXPECT_EQ(v.patch, c.patch);
    EXPECT_EQ(ToSemanticString(v), c.semantic);
}

// Both upper- and lower-case hex digits are accepted. The expected texts are exact: (1, 0, 5) is
// written "1.0.05" while (2, 1, 3) is written "2.1.3".
INSTANTIATE_TEST_SUITE_P(Texts, DeviceVersion,
                         ::testing::Values(DeviceVersionCase{"01000201", 1, 0, 21, "1.0.21"},
                                           DeviceVersionCase{"01000005", 1, 0, 5, "1.0.05"},
                                           DeviceVersionCase{"02010003", 2, 1, 3, "2.1.3"},
                                           DeviceVersionCase{"02000100", 2, 0, 256, "2.0.256"},
                                           DeviceVersionCase{"0201000f", 2, 1, 15, "2.1.15"},
                                           DeviceVersionCase{"010A000F", 1, 10, 15, "1.10.15"},
                                           DeviceVersionCase{"00000000", 0, 0, 0, "0.0.0"}));

class BadDeviceVersion : public ::testing::TestWithParam<const char*> {};

TEST_P(BadDeviceVersion, Throws) { EXPECT_THROW(FromString(GetParam()), std::runtime_error); }

// The inputs are a non-hex digit, a blank, six digits, nine digits and empty text. Each must throw
// std::runtime_error in particular, so anything other than exactly eight hex digits is refused.
INSTANTIATE_TEST_SUITE_P(Texts, BadDeviceVersion,
                         ::testing::Values("0100020g", "01 00020", "010002", "010002010", ""));

struct SemanticCase {
    const char* text;
    uint32_t major, minor, patch;
};

class Semantic : public ::testing::TestWithParam<SemanticCase> {};

TEST_P(Semantic, Parses) {
    const VersionTriple v = FromSemanticString(GetParam().text);
    EXPECT_EQ(v.major, GetParam().major);
    EXPECT_EQ(v.minor, GetParam().minor);
    EXPECT_EQ(v.patch, GetParam().patch);
}

// Reading is lenient. The empty part in "2..1.3" is skipped, and the leading blank and the
// trailing "x" in " 3.4x.5" are ignored, as long as exactly three numbers remain.
INSTANTIATE_TEST_SUITE_P(Texts, Semantic,
                         ::testing::Values(SemanticCase{"1.0.21", 1, 0, 21},
                                           SemanticCase{"2..1.3", 2, 1, 3},
                                           SemanticCase{" 3.4x.5", 3, 4, 5},
                                           SemanticCase{"10.20.300", 10, 20, 300}));

class BadSemantic : public ::testing::TestWithParam<const char*> {};

TEST_P(BadSemantic, Throws) { EXPECT_ANY_THROW(FromSemanticString(GetParam())); }

// Two or four numbers, empty text and letters with no digits all throw. "99999999999" is larger
// than any uint32_t and throws too. Only the fact of a throw is checked, not the exception's type.
INSTANTIATE_TEST_SUITE_P(Texts, BadSemantic,
                         ::testing::Values("1.0", "1.0.2.3", "", "a.b.c", "1.0.99999999999"));

struct StatusCase {
    const char* installed;
    const char* offered;
    const char* status;
};

class Status : public ::testing::TestWithParam<StatusCase> {};

TEST_P(Status, DecideStatus) {
    EXPECT_EQ(AppletListModel::DecideStatus(GetParam().installed, GetParam().offered).toStdString(),
              GetParam().status);
}

// An empty installed version with an empty offer counts as "latest", but with an offer it counts
// as "none". "update" needs an offer that is strictly greater when compared number by number. In
// "1.10.0" against "1.9.5", 10 beats 9 even though the text "1.9.5" sorts after "1.10.0".
INSTANTIATE_TEST_SUITE_P(
    Versions, Status,
    ::testing::Values(StatusCase{"", "", "latest"}, StatusCase{"1.0.21", "", "latest"},
                      StatusCase{"", "1.0.0", "none"}, StatusCase{"1.0.21", "1.0.22", "update"},
                      StatusCase{"1.0.21", "1.0.21", "latest"},
                      StatusCase{"1.2.3", "1.3.0", "update"},
                      StatusCase{"0.9.9", "1.0.0", "update"},
                      // A newer installed version is never offered as an update (a downgrade).
                      StatusCase{"2.0.0", "1.5.0", "latest"},
                      StatusCase{"1.3.0", "1.2.9", "latest"},
                      StatusCase{"1.10.0", "1.9.5", "latest"}));

struct DotCase {
    const char* text;
    const char* result;
};

class CosDots : public ::testing::TestWithParam<DotCase> {};

// Hiding the dots of the shown form must give back the input, so every case is a round trip.
TEST_P(CosDots, ShowAndHide) {
    EXPECT_EQ(AppletListModel::ShowCosCersionDot(GetParam().text), GetParam().result);
    EXPECT_EQ(AppletListModel::HideCosCersionDot(GetParam().result), std::string(GetParam().text));
}

// A dot follows each of the first two characters, and the rest stays as it is. So "1021" becomes
// "1.0.21", "0105" becomes "0.1.05", and texts of two characters or fewer get fewer dots.
INSTANTIATE_TEST_SUITE_P(Texts, CosDots,
                         ::testing::Values(DotCase{"1021", "1.0.21"}, DotCase{"12", "1.2"},
                                           DotCase{"1", "1"}, DotCase{"", ""},
                                           DotCase{"0105", "0.1.05"}));

// A fixture, because HideVersionDot and ShowVersionDot are called on a model instance rather than
// as static functions.
class AppletDots : public ::testing::Test {
protected:
    AppletListModel model;
};

TEST_F(AppletDots, HideAndShowAreInverseForTwoDigitPatches) {
    EXPECT_EQ(model.HideVersionDot("1.0.12"), QString("01000102"));
    EXPECT_EQ(model.ShowVersionDot("01000102"), QString("1.0.12"));
}

// Texts one character shorter or longer than "1.0.12" hide to an empty string. ShowVersionDot
// answers the word "none", as a row does for an applet that is not held, for seven characters or
// for empty text.
TEST_F(AppletDots, WrongLengthsAreRefused) {
    EXPECT_EQ(model.HideVersionDot("1.0.2"), QString());
    EXPECT_EQ(model.HideVersionDot("1.0.123"), QString());
    EXPECT_EQ(model.ShowVersionDot("0100010"), QString("none"));
    EXPECT_EQ(model.ShowVersionDot(""), QString("none"));
}

}  // namespace
