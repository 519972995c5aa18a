/*
 * Checks the decimal-string arithmetic of compare, ADD_INT, SUB_INT, MUL_INT, DIV_INT, MOD_INT and
 * DIVIDE_INT. Tables of chosen cases come first, then a comparison against signed 64-bit
 * arithmetic on random operands.
 */
#include "formats/decimalstring.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

struct Binary {
    const char* a;
    const char* b;
    const char* result;
};

// compare only promises a sign, so its results are reduced to -1, 0 or 1 before being compared
// with the machine result.
int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

TEST(DecimalString, Compare) {
    EXPECT_GT(compare("100", "99"), 0);
    EXPECT_EQ(compare("99", "99"), 0);
    EXPECT_LT(compare("12", "21"), 0);
    // Comparison is by value: "9" is less than "10" even though it sorts after it as text.
    EXPECT_LT(compare("9", "10"), 0);
}

TEST(DecimalString, AddSubtractMultiplyTables) {
    // Leading zeros survive addition, so "007" + "1" gives "008". An empty operand acts as no
    // digits, so "" + "12" is "12".
    const Binary add[] = {{"999", "1", "1000"}, {"-5", "3", "-2"},   {"-5", "-3", "-8"},
                          {"5", "-5", "0"},     {"007", "1", "008"}, {"", "", ""},
                          {"", "12", "12"}};
    for (const Binary& c : add) EXPECT_EQ(ADD_INT(c.a, c.b), c.result) << c.a << "+" << c.b;
    const Binary sub[] = {{"100", "1", "99"}, {"1000", "999", "1"}, {"3", "5", "-2"},
                          {"5", "5", "0"},    {"5", "-3", "8"},     {"1000000", "1", "999999"}};
    for (const Binary& c : sub) EXPECT_EQ(SUB_INT(c.a, c.b), c.result) << c.a << "-" << c.b;
    const Binary mul[] = {{"12", "0", "0"},     {"-12", "12", "-144"}, {"-3", "-4", "12"},
                          {"99", "99", "9801"}, {"-12", "0", "0"},     {"0", "5", "0"}};
    for (const Binary& c : mul) EXPECT_EQ(MUL_INT(c.a, c.b), c.result) << c.a << "*" << c.b;
}

TEST(DecimalString, DivideTable) {
    struct Case {
        const char* x;
        const char* y;
        const char* quotient;
        const char* remainder;
    };
    const Case cases[] = {
        {"100", "16", "6", "4"},
        {"-100", "16", "-6", "-4"},
        {"100", "-16", "-6", "4"},
        {"5", "16", "0", "5"},
        {"16", "16", "1", "0"},
        {"0", "16", "0", "0"},
        {"100", "5", "20", "0"},
        {"1005", "5", "201", "0"},
        {"90000", "3", "30000", "0"},
        {"1000001", "7", "142857", "2"},
        {"12345678901234567890", "1", "12345678901234567890", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DIV_INT(c.x, c.y), c.quotient) << c.x << "/" << c.y;
        EXPECT_EQ(MOD_INT(c.x, c.y), c.remainder) << c.x << "%" << c.y;
        // DIVIDE_INT gives the quotient when its third argument is 1 and the remainder when it is
        // 0.
        EXPECT_EQ(DIVIDE_INT(c.x, c.y, 1), c.quotient);
        EXPECT_EQ(DIVIDE_INT(c.x, c.y, 0), c.remainder);
    }
    // A zero divisor gives the text "ERROR!" for either result.
    EXPECT_EQ(DIVIDE_INT("100", "0", 1), "ERROR!");
    EXPECT_EQ(DIVIDE_INT("100", "0", 0), "ERROR!");
}

// Signed 64-bit arithmetic as the reference, over random operands and every small divisor.
TEST(DecimalString, AgreesWithMachineArithmetic) {
    // A fixed seed makes every run draw the same operands.
    std::mt19937_64 random(20261215);
    // Operands within 4 * 10^18 keep a + b below 2^63, and factors within 3 * 10^9 keep m * n
    // within 9 * 10^18.
    std::uniform_int_distribution<long long> wide(-4000000000000000000LL, 4000000000000000000LL);
    std::uniform_int_distribution<long long> narrow(-3000000000LL, 3000000000LL);
    std::uniform_int_distribution<int> digits(1, 18);
    for (int i = 0; i < 2000; ++i) {
        const long long a = wide(random);
        const long long b = wide(random);
        const long long m = narrow(random);
        const long long n = narrow(random);
        EXPECT_EQ(ADD_INT(std::to_string(a), std::to_string(b)), std::to_string(a + b));
        if (a >= 0) {
            EXPECT_EQ(SUB_INT(std::to_string(a), std::to_string(b)), std::to_string(a - b));
        }
        EXPECT_EQ(MUL_INT(std::to_string(m), std::to_string(n)), std::to_string(m * n));
        // Taking magnitudes gives compare non-negative operands; the reference sign is (x > y) -
        // (x < y).
        const unsigned long long x = static_cast<unsigned long long>(a < 0 ? -a : a);
        const unsigned long long y = static_cast<unsigned long long>(b < 0 ? -b : b);
        EXPECT_EQ(sign(compare(std::to_string(x), std::to_string(y))), (x > y) - (x < y));
        // Divisors of every length, and all of 1..200 over the run.
        long long divisor = 1 + i % 200;
        if (i % 3 == 1) {
            long long limit = 1;
            // A random digit count d from 1 to 18 gives a divisor from 1 to 10^d.
            for (int d = digits(random); d > 0; --d) limit *= 10;
            divisor = 1 + static_cast<long long>(random() % static_cast<unsigned long long>(limit));
        }
        // Even rounds negate the divisor, so both signs of divisor meet both signs of dividend.
        if (i % 2 == 0) divisor = -divisor;
        // C++ / and % also truncate toward zero, which matches the table above.
        EXPECT_EQ(DIV_INT(std::to_string(a), std::to_string(divisor)), std::to_string(a / divisor))
            << a << "/" << divisor;
        EXPECT_EQ(MOD_INT(std::to_string(a), std::to_string(divisor)), std::to_string(a % divisor))
            << a << "%" << divisor;
    }
}
