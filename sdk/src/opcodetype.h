#ifndef VOR_OPCODETYPE_H
#define VOR_OPCODETYPE_H

namespace bitcoin::script {

// Bitcoin script opcodes the library writes; each is one byte in a script.
enum opcodetype : unsigned char {
    OP_PUSHDATA1 = 0x4c,
    OP_PUSHDATA2 = 0x4d,
    OP_PUSHDATA4 = 0x4e,
    OP_DUP = 0x76,
    OP_EQUAL = 0x87,
    OP_EQUALVERIFY = 0x88,
    OP_HASH160 = 0xa9,
    OP_CHECKSIG = 0xac,
};

}  // namespace bitcoin::script

#endif
