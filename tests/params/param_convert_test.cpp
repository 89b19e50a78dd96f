// param_convert_test.cpp: real, linear and distance values, clipping and
// steps, value texts in every unit style, texts read back, note names and
// custom units through the "sprintf" bundle.

#include <cmath>

#include "params/params_fixture.h"

namespace {

// Helpers that build a fresh tester from JSON settings and run values through the exported
// conversions. The custom unit tests further down inherit them.
class ParamConvert : public ParamsTest {
protected:
    // A loaded tester with these saved settings (JSON members).
    t_param_object* param(const std::string& settings)
    {
        // The counter gives each load within a test its own file name, so table-driven tests can
        // load many patchers side by side. The settings are pasted in after the long name as
        // further JSON members and so must not start with a comma.
        t_object* p = load("convert" + std::to_string(n_++) + ".kivpat",
                           {box_entry("obj-1", "param_tester",
                                      "\"parameter_longname\" : \"c\", " + settings)});
        // Null when the load failed, which is why callers assert the result before they use it.
        return p ? companion(p, "obj-1") : nullptr;
    }
    static std::string text(t_param_object* x, double real)
    {
        char buf[256] = "";
        // The formatter takes a linear value, while the tables state real ones, so the value is
        // converted first. With an exponent other than 1 the two differ, and passing the real
        // value directly would show the wrong number.
        param_object_parameter_valuetostring(x, buf, sizeof buf,
                                             param_object_real2linear(x, real));
        return buf;
    }
    static double value(t_param_object* x, const char* text)
    {
        // An unlikely starting value, so a text that leaves the result unwritten cannot pass for a
        // parsed 0 or for the -1 of a failed match.
        double v = -12345;
        param_object_parameter_stringtovalue(x, &v, text);
        return v;
    }
    int n_ = 0;
};

const char* const kFloat100 =
    "\"parameter_type\" : 0, \"parameter_mmin\" : 0.0, \"parameter_mmax\" : 100.0";

// One row feeds the same input to four of the conversions. The distance2real column is the
// exception: it is the real value at distance 0, so it equals the low end of the range.
struct Numbers {
    const char* settings;
    double in;
    double linear2real, real2linear, stepped, distance2real, real2distance;
};

// With range 0 to 100 and exponent 2, linear 50 becomes 100 * 0.5^2 = 25, and real 50 becomes 100
// * sqrt(0.5) = 70.710678. The distance is the linear position as a fraction, 0.70710678 for the
// same input.
TEST_F(ParamConvert, RealLinearAndDistanceAgree)
{
    const Numbers cases[] = {
        // exponent 2: linear 50 is real 25 and back; distance 0.5 is real 25
        {"\"parameter_type\" : 0, \"parameter_mmin\" : 0.0, \"parameter_mmax\" : 100.0, "
         "\"parameter_exponent\" : 2.0",
         50, 25, 70.710678, 50, 0, 0.70710678},
        // a zero-width range: the low end and distance 0, never NaN
        {"\"parameter_type\" : 0, \"parameter_mmin\" : 5.0, \"parameter_mmax\" : 5.0, "
         "\"parameter_exponent\" : 2.0",
         7, 5, 5, 5, 5, 0},
        // an exponent of 0 or less is kept and converts as 1
        {"\"parameter_type\" : 0, \"parameter_mmin\" : 0.0, \"parameter_mmax\" : 100.0, "
         "\"parameter_exponent\" : 0.0",
         50, 50, 50, 50, 0, 0.5},
        {"\"parameter_type\" : 0, \"parameter_mmin\" : 0.0, \"parameter_mmax\" : 100.0, "
         "\"parameter_exponent\" : -2.0",
         50, 50, 50, 50, 0, 0.5},
        // clipped to the range
        {kFloat100, 150, 100, 100, 100, 0, 1},
        {"\"parameter_type\" : 1, \"parameter_mmin\" : 0.0, \"parameter_mmax\" : 10.0", 3.6,
         3.6, 3.6, 3.6, 0, 0.36},
    };
    // The last row is an int parameter given 3.6: the conversions and the clipping keep the
    // fraction, so whole numbers are not enforced at this level.
    for (const Numbers& c : cases) {
        t_param_object* x = param(c.settings);
        ASSERT_NE(x, nullptr) << c.settings;
        EXPECT_NEAR(param_object_linear2real(x, c.in), c.linear2real, 1e-6) << c.settings;
        EXPECT_NEAR(param_object_real2linear(x, c.in), c.real2linear, 1e-5) << c.settings;
        EXPECT_NEAR(param_object_clip_and_step(x, c.in), c.stepped, 1e-9) << c.settings;
        EXPECT_NEAR(param_object_distance2real(x, 0), c.distance2real, 1e-9) << c.settings;
        EXPECT_NEAR(param_object_real2distance(x, c.in), c.real2distance, 1e-6) << c.settings;
        // Runs over the zero-width row too, where a division by the width of the range would give
        // NaN or infinity.
        for (double d : {0.0, 0.25, 0.5, 1.0})
            EXPECT_TRUE(std::isfinite(param_object_distance2real(x, d))) << c.settings;
    }
    // Reads the attribute back to show that the 0 is stored as given, although the conversions
    // above treat it as 1.
    t_param_object* zero = param("\"parameter_exponent\" : 0.0");
    EXPECT_EQ(attr_text(zero, "parameter_exponent"), "F0");
}

// Five steps include both ends, so they lie 100 / (5 - 1) = 25 apart: 0, 25, 50, 75 and 100.
TEST_F(ParamConvert, StepsRoundToTheNearestStep)
{
    t_param_object* x = param(std::string(kFloat100) + ", \"parameter_steps\" : 5");
    ASSERT_NE(x, nullptr);
    // 12.4 and 12.6 lie on either side of the midpoint 12.5 and go to 0 and 25, while 38 is nearer
    // to 50 than to 25. The -3 shows that clipping holds with steps as well.
    const double in[] = {30, 38, 12.4, 12.6, 100, -3};
    const double out[] = {25, 50, 0, 25, 100, 0};
    for (size_t i = 0; i < sizeof in / sizeof *in; i++)
        EXPECT_EQ(param_object_clip_and_step(x, in[i]), out[i]) << in[i];
}

struct Text {
    const char* settings;
    double real;
    const char* text;
};

// Float values in hertz, milliseconds and percent show three significant digits: 5.00, 55.0, 440.
// From 1000 on, hertz go over to kHz and milliseconds to seconds, so 1500 ms reads 1.50 s.
TEST_F(ParamConvert, ValuesShowInTheirUnitStyles)
{
    const char* hz = "\"parameter_type\" : 0, \"parameter_range\" : [ 0.0, 20000.0 ], "
                     "\"parameter_mmin\" : 0.0, \"parameter_mmax\" : 20000.0, "
                     "\"parameter_unitstyle\" : 3";
    const char* db = "\"parameter_mmin\" : -100.0, \"parameter_mmax\" : 10.0, "
                     "\"parameter_unitstyle\" : 4";
    const char* pan = "\"parameter_mmin\" : -50.0, \"parameter_mmax\" : 50.0, "
                      "\"parameter_unitstyle\" : 6";
    const char* st = "\"parameter_mmin\" : -12.0, \"parameter_mmax\" : 12.0, "
                     "\"parameter_unitstyle\" : 7";
    const char* midi = "\"parameter_type\" : 1, \"parameter_mmin\" : 0.0, "
                       "\"parameter_mmax\" : 127.0, \"parameter_unitstyle\" : 8";
    const char* ms = "\"parameter_mmin\" : 0.0, \"parameter_mmax\" : 20000.0, "
                     "\"parameter_unitstyle\" : 2";
    const char* pct = "\"parameter_mmin\" : 0.0, \"parameter_mmax\" : 200.0, "
                      "\"parameter_unitstyle\" : 5";
    const char* ipct = "\"parameter_type\" : 1, \"parameter_mmin\" : 0.0, "
                       "\"parameter_mmax\" : 200.0, \"parameter_unitstyle\" : 5";
    // Rows worth keeping at the edges: -69.6 dB rounds to -70 dB, yet -70 itself already reads
    // -inf. Pan rounds to a whole number before the side is chosen, so -0.4 is C and 2.6 is 3R.
    // Note 60 is C3 since 60 / 12 - 2 = 3, and note 127 is G8. An int percentage drops the
    // decimals.
    const Text cases[] = {
        {hz, 440, "440 Hz"},        {hz, 12000, "12.0 kHz"}, {hz, 5000, "5.00 kHz"},
        {hz, 5, "5.00 Hz"},         {hz, 55, "55.0 Hz"},     {db, 3.04, "3.0 dB"},
        {db, -12, "-12 dB"},        {db, -70, "-inf dB"},    {db, -69.6, "-70 dB"},
        {pan, -0.4, "C"},           {pan, -3, "3L"},         {pan, 2.6, "3R"},
        {st, 0, "0 st"},            {st, 2, "+2 st"},        {st, -2, "-2 st"},
        {midi, 60, "C3"},           {midi, 61, "C#3"},       {midi, 0, "C-2"},
        {midi, 23, "B-1"},          {midi, 127, "G8"},       {ms, 5, "5.00 ms"},
        {ms, 50, "50.0 ms"},        {ms, 500, "500 ms"},     {ms, 1500, "1.50 s"},
        {ms, 15000, "15.0 s"},      {pct, 5, "5.00 %"},      {pct, 50, "50.0 %"},
        {pct, 150, "150 %"},        {ipct, 50, "50 %"},
        {"\"parameter_type\" : 1, \"parameter_unitstyle\" : 0", 7, "7"},
        {"\"parameter_unitstyle\" : 1", 7.25, "7.25"},
        {"\"parameter_type\" : 1", 7, "7"},
        {"\"parameter_type\" : 0", 7.256, "7.26"},
    };
    for (const Text& c : cases) {
        t_param_object* x = param(c.settings);
        ASSERT_NE(x, nullptr) << c.settings;
        EXPECT_EQ(text(x, c.real), c.text) << c.settings << " " << c.real;
    }
}

// Item texts match with regard to case, so "high" does not find "HIGH". A text that matches no
// item gives -1, which is not a valid item index.
TEST_F(ParamConvert, AnEnumShowsItsItemTexts)
{
    t_param_object* x = param("\"parameter_type\" : 2, \"parameter_enum\" : [ \"low\", \"HIGH\" ]");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(text(x, 0), "low");
    EXPECT_EQ(text(x, 1), "HIGH");
    EXPECT_EQ(value(x, "low"), 0);
    EXPECT_EQ(value(x, "HIGH"), 1);
    EXPECT_EQ(value(x, "high"), -1);
}

struct Parse {
    const char* settings;
    const char* text;
    double value;
};

// A unit in the text scales the number into the parameter's own unit: 1.5 s is 1500 in
// milliseconds, while a bare 1.5 is taken as milliseconds already.
TEST_F(ParamConvert, TextsReadBackInTheirUnits)
{
    const char* ms = "\"parameter_unitstyle\" : 2";
    const char* hz = "\"parameter_unitstyle\" : 3";
    const char* pan = "\"parameter_unitstyle\" : 6";
    const char* midi = "\"parameter_type\" : 1, \"parameter_unitstyle\" : 8";
    const char* db = "\"parameter_unitstyle\" : 4";
    // For pan the letter decides the sign, so "-7 r" is 7, and the fraction of "3.4 l" is dropped.
    // A note without an octave is in octave 0: C is (0 + 2) * 12 = 24, and C#-1 is 12 + 1 = 13.
    // Whole-number styles cut toward zero, so -7.9 gives -7.
    const Parse cases[] = {
        {ms, "1.5 s", 1500},   {ms, "250 ms", 250},   {ms, "1.5", 1.5},
        {hz, "2 khz", 2000},   {hz, "440 Hz", 440},   {pan, "12 L", -12},
        {pan, "3.4 l", -3},    {pan, "7 R", 7},       {pan, "-7 r", 7},
        {midi, "C#-1", 13},    {midi, "C", 24},       {midi, "c3", 60},
        {midi, "C3", 60},      {midi, "60", 60},      {midi, "xyz", -1},
        {db, "-6 dB", -6},     {"\"parameter_type\" : 1", "7.9", 7},
        {"\"parameter_unitstyle\" : 0", "-7.9", -7},
    };
    for (const Parse& c : cases) {
        t_param_object* x = param(c.settings);
        ASSERT_NE(x, nullptr) << c.settings;
        EXPECT_EQ(value(x, c.text), c.value) << c.settings << " " << c.text;
    }
    // Showing and reading are not exact inverses here: -70 dB is shown as -inf dB, but that text
    // reads back as minus infinity.
    t_param_object* x = param(db);
    EXPECT_EQ(value(x, "-inf dB"), -INFINITY);
}

// Notes outside 0 to 127 give a single sign for the side they fall off. The shift counts octaves
// and moves the printed octave alone, so note 60 with shift 1 is C4.
TEST_F(ParamConvert, NoteNamesAreBoundedAndShifted)
{
    const struct {
        long n, shift;
        const char* text;
    } cases[] = {{-1, 0, "-"}, {128, 0, "+"}, {60, 0, "C3"}, {60, 1, "C4"}, {0, 1, "C-1"}};
    for (const auto& c : cases) {
        char buf[16] = "";
        param_object_parameter_cnote2str(c.n, buf, sizeof buf, c.shift);
        EXPECT_STREQ(buf, c.text) << c.n;
    }
}

// Adds the bundle folder to the conversion fixture for the length of a test.
class ParamUnits : public ParamConvert {
protected:
    void SetUp() override
    {
        ParamConvert::SetUp();
        // The skip returns from SetUp before the folder is made, and TearDown still runs after it.
        // That works because resetting an empty unique_ptr does nothing.
        if (!binary_serves_as_libkiv())
            GTEST_SKIP() << "this test binary cannot host the sprintf bundle";
        extensions_ = std::make_unique<SearchFolder>(KIV_PLUGINS_DIR);
    }
    void TearDown() override
    {
        // Released before the base fixture is torn down, in the reverse order of SetUp.
        extensions_.reset();
        ParamConvert::TearDown();
    }
    std::unique_ptr<SearchFolder> extensions_;
};

// The value is the int 7 throughout. An accepted format is filled in, with width, precision and
// the left flag honoured, even when it is a float or string format; a refused one is treated as
// plain text and put after the value and a space.
TEST_F(ParamUnits, CustomUnitsFillTheFormatOrFollowTheValue)
{
    const Text cases[] = {
        {"\"parameter_units\" : \"%d dots\"", 7, "7 dots"},
        {"\"parameter_units\" : \"%5.1f Hz\"", 7, "  7.0 Hz"},
        {"\"parameter_units\" : \"<%s>\"", 7, "<7>"},
        {"\"parameter_units\" : \"%% of %ld\"", 7, "% of 7"},
        {"\"parameter_units\" : \"%-4i|\"", 7, "7   |"},
        // Formats the bundle refuses make no object: the units follow.
        {"\"parameter_units\" : \"%n dots\"", 7, "7 %n dots"},
        {"\"parameter_units\" : \"%p\"", 7, "7 %p"},
        {"\"parameter_units\" : \"%*d\"", 7, "7 %*d"},
        {"\"parameter_units\" : \"%1$d\"", 7, "7 %1$d"},
        {"\"parameter_units\" : \"%65d\"", 7, "7 %65d"},
        {"\"parameter_units\" : \"%.99f\"", 7, "7 %.99f"},
        {"\"parameter_units\" : \"%lf\"", 7, "7 %lf"},
        {"\"parameter_units\" : \"%x\"", 7, "7 %x"},
        {"\"parameter_units\" : \"%#s\"", 7, "7 %#s"},
        {"\"parameter_units\" : \"%\"", 7, "7 %"},
    };
    for (const Text& c : cases) {
        // Unit style 9 is what brings parameter_units into play, so it is set for every row and
        // the rows list just the units.
        t_param_object* x = param(std::string("\"parameter_type\" : 1, \"parameter_unitstyle\" : "
                                              "9, ") +
                                  c.settings);
        ASSERT_NE(x, nullptr) << c.settings;
        EXPECT_EQ(text(x, c.real), c.text) << c.settings;
    }
}

}  // namespace
