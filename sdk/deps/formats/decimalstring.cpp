/*
 * Does signed arithmetic on decimal texts digit by digit, from the least significant digit. Signs
 * are stripped and handled first: ADD_INT and SUB_INT call each other for mixed signs. MUL_INT
 * sums shifted partial products with ADD_INT. DIVIDE_INT does long division with precomputed
 * multiples, MUL_INT and SUB_INT.
 */
#include "decimalstring.h"

#include <algorithm>

namespace {

int digit(char c) { return c - '0'; }
char character(int d) { return static_cast<char>('0' + d); }

void stripLeadingZeros(std::string& s) {
    const size_t first = s.find_first_not_of('0');
    if (first == std::string::npos) {
        s = "0";
    } else {
        s.erase(0, first);
    }
}

void applySign(std::string& s, bool negative) {
    // A result that starts with '0' is zero in canonical form, so no "-0" is written.
    if (negative && !s.empty() && s[0] != '0') s.insert(s.begin(), '-');
}

}  // namespace

int compare(std::string a, std::string b) {
    // This holds only for unsigned canonical texts: the longer text is the larger number, and
    // equal lengths compare like strings.
    if (a.size() != b.size()) return a.size() > b.size() ? 1 : -1;
    return a.compare(b);
}

std::string ADD_INT(std::string a, std::string b) {
    const bool aNegative = !a.empty() && a[0] == '-';
    const bool bNegative = !b.empty() && b[0] == '-';
    // Mixed signs become a subtraction of magnitudes; for example, "-7" + "3" is computed as "3" -
    // "7", which SUB_INT makes "-4".
    if (aNegative && !bNegative) return SUB_INT(b, a.substr(1));
    if (bNegative && !aNegative) return SUB_INT(a, b.substr(1));
    if (aNegative) {
        a.erase(0, 1);
        b.erase(0, 1);
    }
    // Both texts are padded to one length so the loop adds digit pairs; an empty operand becomes
    // all zeros.
    if (a.size() < b.size()) a.insert(0, b.size() - a.size(), '0');
    if (b.size() < a.size()) b.insert(0, a.size() - b.size(), '0');
    std::string sum;
    sum.reserve(a.size() + 2);
    int carry = 0;
    for (size_t i = a.size(); i-- > 0;) {
        const int s = digit(a[i]) + digit(b[i]) + carry;
        sum.push_back(character(s % 10));
        carry = s / 10;
    }
    // A final carry adds one digit; for example, "95" + "7" writes 2 and 0 and then the carry,
    // giving "102".
    if (carry != 0) sum.push_back(character(carry));
    std::reverse(sum.begin(), sum.end());
    applySign(sum, aNegative);
    return sum;
}

std::string SUB_INT(std::string a, std::string b) {
    std::string difference;
    bool negative = false;
    if (!b.empty() && b[0] == '-') {
        difference = ADD_INT(a, b.substr(1));
    } else {
        const int c = compare(a, b);
        if (c == 0) return "0";
        // The smaller magnitude is always taken from the larger and the result negated afterwards,
        // so the borrow loop never ends owing a borrow.
        if (c < 0) {
            negative = true;
            std::swap(a, b);
        }
        b.insert(0, a.size() - b.size(), '0');
        difference.reserve(a.size());
        int borrow = 0;
        for (size_t i = a.size(); i-- > 0;) {
            int d = digit(a[i]) - borrow - digit(b[i]);
            borrow = d < 0 ? 1 : 0;
            if (d < 0) d += 10;
            difference.push_back(character(d));
        }
        std::reverse(difference.begin(), difference.end());
    }
    stripLeadingZeros(difference);
    applySign(difference, negative);
    return difference;
}

std::string MUL_INT(std::string a, std::string b) {
    bool negative = false;
    if (!a.empty() && a[0] == '-') {
        a.erase(0, 1);
        negative = !negative;
    }
    if (!b.empty() && b[0] == '-') {
        b.erase(0, 1);
        negative = !negative;
    }
    std::string product;
    for (size_t j = b.size(); j-- > 0;) {
        const int d = digit(b[j]);
        std::string partial;
        if (d != 0) {
            // The zeros are pushed first and land at the end after the reversal, shifting the
            // partial product by the digit's place. For example, 12 × 34 gives "48", then "360",
            // and the sum is "408".
            partial.assign(b.size() - 1 - j, '0');
            int carry = 0;
            for (size_t i = a.size(); i-- > 0;) {
                const int p = d * digit(a[i]) + carry;
                partial.push_back(character(p % 10));
                carry = p / 10;
            }
            if (carry != 0) partial.push_back(character(carry));
            std::reverse(partial.begin(), partial.end());
        }
        // A zero digit leaves partial empty, which ADD_INT reads as zero.
        product = ADD_INT(product, partial);
    }
    stripLeadingZeros(product);
    applySign(product, negative);
    return product;
}

std::string DIVIDE_INT(std::string x, std::string y, int flag) {
    if (y == "0") return "ERROR!";
    std::string quotient;
    std::string remainder;
    bool quotientNegative = false;
    bool remainderNegative = false;
    if (!x.empty() && x[0] == '-') {
        x.erase(0, 1);
        quotientNegative = !quotientNegative;
        // The remainder takes the sign of x and the quotient the product of both signs, so -7 / 2
        // gives -3 with remainder -1.
        remainderNegative = true;
    }
    if (!y.empty() && y[0] == '-') {
        y.erase(0, 1);
        quotientNegative = !quotientNegative;
    }
    const int c = compare(x, y);
    if (c < 0) {
        quotient = "0";
        remainder = x;
    } else if (c == 0) {
        quotient = "1";
        remainder = "0";
    } else {
        // The ten trial multiples are the same for every digit; form them once.
        std::string multiples[10];
        for (int q = 0; q < 10; ++q) multiples[q] = MUL_INT(y, std::string(1, character(q)));
        // The first y.size()-1 digits cannot hold y, and each step then brings down one digit. For
        // 125 / 12: "12" gives 1 with remainder "0", then "05" is stripped to "5" and gives 0, so
        // the quotient is "10" with remainder "5".
        std::string running = x.substr(0, y.size() - 1);
        for (size_t i = y.size() - 1; i < x.size(); ++i) {
            running.push_back(x[i]);
            // A remainder of "0" followed by the next digit must not look longer than it is:
            // compare() judges texts of different lengths by length alone.
            stripLeadingZeros(running);
            // multiples[0] is "0", so some q always matches and exactly one quotient digit is
            // written per step.
            for (int q = 9; q >= 0; --q) {
                if (compare(multiples[q], running) <= 0) {
                    quotient.push_back(character(q));
                    running = SUB_INT(running, multiples[q]);
                    break;
                }
            }
        }
        remainder = running;
    }
    // Early zero digits, as in 125 / 99 giving "01", are removed here.
    stripLeadingZeros(quotient);
    applySign(quotient, quotientNegative);
    applySign(remainder, remainderNegative);
    return flag == 1 ? quotient : remainder;
}

std::string DIV_INT(std::string x, std::string y) { return DIVIDE_INT(x, y, 1); }

std::string MOD_INT(std::string x, std::string y) { return DIVIDE_INT(x, y, 0); }
