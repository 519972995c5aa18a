/*
 * Encodes and decodes Bitcoin-format transactions and builds their signature digests and standard
 * output scripts. The append helpers write little-endian integers, CompactSize counts and
 * length-prefixed byte strings. Reader reads the same forms back, and Transaction::parse drives it
 * field by field. serialize and both sighash methods reuse the same helpers, so parsing,
 * serializing and hashing agree on one byte layout.
 */
#include "bitcointx.h"

#include "hashes.h"

namespace vorsim::bitcoin {

namespace {

// Writes the low `bytes` bytes of v, least significant first: 0x01020304 with 4 gives 04 03 02 01.
void appendLe(Bytes& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// CompactSize is one byte below FD; otherwise it is a marker byte followed by 2, 4 or 8
// little-endian bytes. For example, 252 is FC and 300 is FD 2C 01.
void appendCompactSize(Bytes& out, uint64_t n) {
    if (n < 0xFD) {
        out.push_back(static_cast<uint8_t>(n));
    } else if (n <= 0xFFFF) {
        out.push_back(0xFD);
        appendLe(out, n, 2);
    } else if (n <= 0xFFFFFFFF) {
        out.push_back(0xFE);
        appendLe(out, n, 4);
    } else {
        out.push_back(0xFF);
        appendLe(out, n, 8);
    }
}

void appendVarBytes(Bytes& out, const Bytes& bytes) {
    appendCompactSize(out, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Cursor over a borrowed buffer that must outlive it. Failure is sticky: once a read overruns,
// ok() stays false and every later read returns 0 or empty. Callers therefore check ok() once at
// the end rather than after each field.
class Reader {
public:
    explicit Reader(const Bytes& bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == bytes_.size(); }
    size_t remaining() const { return bytes_.size() - pos_; }
    // Returns 0 past the end without clearing ok(), so looking ahead never fails a parse.
    uint8_t peek() const { return pos_ < bytes_.size() ? bytes_[pos_] : 0; }

    uint64_t le(int n) {
        if (!has(n)) return 0;
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(bytes_[pos_++]) << (8 * i);
        return v;
    }
    uint64_t compactSize() {
        // A marker whose following bytes are missing leaves ok() false and returns 0.
        const uint64_t first = le(1);
        if (first == 0xFD) return le(2);
        if (first == 0xFE) return le(4);
        if (first == 0xFF) return le(8);
        return first;
    }
    Bytes take(uint64_t n) {
        if (!has(n)) return {};
        Bytes out(bytes_.begin() + pos_, bytes_.begin() + pos_ + n);
        pos_ += n;
        return out;
    }
    Bytes varBytes() { return take(compactSize()); }

private:
    // The subtraction cannot wrap, because pos_ only advances after a successful has() and so
    // never passes the size.
    bool has(uint64_t n) {
        if (bytes_.size() - pos_ < n) ok_ = false;
        return ok_;
    }
    const Bytes& bytes_;
    size_t pos_ = 0;
    bool ok_ = true;
};

void appendOutputs(Bytes& out, const std::vector<TxOut>& outputs) {
    for (const TxOut& o : outputs) {
        appendLe(out, o.amount, 8);
        appendVarBytes(out, o.script);
    }
}

}  // namespace

std::optional<Transaction> Transaction::parse(const Bytes& bytes) {
    Reader r(bytes);
    Transaction tx;
    tx.version = static_cast<uint32_t>(r.le(4));
    // A zero byte where the input count would be is taken as the segwit marker, and it must be
    // followed by flag 01.
    if (r.peek() == 0x00) {
        r.le(1);
        if (r.le(1) != 0x01) return std::nullopt;
        tx.segwit = true;
    }
    const uint64_t inputs = r.compactSize();
    // Testing ok() ends the loop as soon as the data runs out, so a large count read from
    // truncated bytes adds no more entries.
    for (uint64_t i = 0; i < inputs && r.ok(); ++i) {
        TxIn in;
        in.prevHash = r.take(32);
        in.prevIndex = static_cast<uint32_t>(r.le(4));
        in.scriptSig = r.varBytes();
        in.sequence = static_cast<uint32_t>(r.le(4));
        tx.inputs.push_back(std::move(in));
    }
    const uint64_t outputs = r.compactSize();
    for (uint64_t i = 0; i < outputs && r.ok(); ++i) {
        TxOut out;
        out.amount = r.le(8);
        out.script = r.varBytes();
        tx.outputs.push_back(std::move(out));
    }
    if (tx.segwit) {
        // In the unsigned form, exactly one zero byte and the 4-byte lock time remain. Any other
        // remainder is read as one witness stack per input.
        if (r.remaining() == 5 && r.peek() == 0x00) {
            r.le(1);  // the unsigned form's single placeholder
        } else {
            for (TxIn& in : tx.inputs) {
                const uint64_t items = r.compactSize();
                for (uint64_t k = 0; k < items && r.ok(); ++k) in.witness.push_back(r.varBytes());
            }
        }
    }
    tx.lockTime = static_cast<uint32_t>(r.le(4));
    // Both an overrun anywhere and bytes left after the lock time reject the transaction.
    if (!r.ok() || !r.atEnd()) return std::nullopt;
    return tx;
}

Bytes Transaction::serialize() const {
    Bytes out;
    appendLe(out, version, 4);
    // Writes the marker 00 and flag 01 that parse accepts.
    if (segwit) {
        out.push_back(0x00);
        out.push_back(0x01);
    }
    appendCompactSize(out, inputs.size());
    for (const TxIn& in : inputs) {
        out.insert(out.end(), in.prevHash.begin(), in.prevHash.end());
        appendLe(out, in.prevIndex, 4);
        appendVarBytes(out, in.scriptSig);
        appendLe(out, in.sequence, 4);
    }
    appendCompactSize(out, outputs.size());
    appendOutputs(out, outputs);
    if (segwit) {
        for (const TxIn& in : inputs) {
            appendCompactSize(out, in.witness.size());
            for (const Bytes& item : in.witness) appendVarBytes(out, item);
        }
    }
    appendLe(out, lockTime, 4);
    return out;
}

Bytes Transaction::legacySighash(size_t input, const Bytes& scriptCode, uint32_t hashType) const {
    // Works on a copy with segwit off and witnesses cleared, so no witnesses are serialized. Every
    // scriptSig is emptied except the signed input's, which becomes scriptCode. The 4-byte hash
    // type is then appended and the whole preimage is double-SHA-256'd.
    Transaction copy = *this;
    copy.segwit = false;
    for (size_t i = 0; i < copy.inputs.size(); ++i) {
        copy.inputs[i].scriptSig = i == input ? scriptCode : Bytes();
        copy.inputs[i].witness.clear();
    }
    Bytes preimage = copy.serialize();
    appendLe(preimage, hashType, 4);
    return hashes::sha256d(preimage);
}

Bytes Transaction::bip143Sighash(size_t input, const Bytes& scriptCode, uint64_t amount,
                                 uint32_t hashType) const {
    // prevouts collects each input's 32-byte hash plus 4-byte index, sequences collects each
    // input's sequence, and outs collects every output. Each of the three is double-hashed once
    // below.
    Bytes prevouts, sequences, outs;
    for (const TxIn& in : inputs) {
        prevouts.insert(prevouts.end(), in.prevHash.begin(), in.prevHash.end());
        appendLe(prevouts, in.prevIndex, 4);
        appendLe(sequences, in.sequence, 4);
    }
    appendOutputs(outs, outputs);
    // at() throws for an input index out of range.
    const TxIn& in = inputs.at(input);
    // The preimage order is version, hashPrevouts, hashSequence, this input's outpoint, scriptCode
    // with its length, the 8-byte amount, sequence, hashOutputs, lock time, hash type.
    Bytes preimage;
    appendLe(preimage, version, 4);
    const Bytes hashPrevouts = hashes::sha256d(prevouts);
    const Bytes hashSequence = hashes::sha256d(sequences);
    const Bytes hashOutputs = hashes::sha256d(outs);
    preimage.insert(preimage.end(), hashPrevouts.begin(), hashPrevouts.end());
    preimage.insert(preimage.end(), hashSequence.begin(), hashSequence.end());
    preimage.insert(preimage.end(), in.prevHash.begin(), in.prevHash.end());
    appendLe(preimage, in.prevIndex, 4);
    appendVarBytes(preimage, scriptCode);
    appendLe(preimage, amount, 8);
    appendLe(preimage, in.sequence, 4);
    preimage.insert(preimage.end(), hashOutputs.begin(), hashOutputs.end());
    appendLe(preimage, lockTime, 4);
    appendLe(preimage, hashType, 4);
    return hashes::sha256d(preimage);
}

// The size goes in as a single byte, which serves as the push opcode only for data of up to 75
// bytes.
void appendPush(Bytes& script, const Bytes& data) {
    script.push_back(static_cast<uint8_t>(data.size()));
    script.insert(script.end(), data.begin(), data.end());
}

Bytes payToPubKeyHash(const Bytes& hash) {
    // With a 20-byte hash the push byte is 14, giving 76 A9 14 hash 88 AC.
    Bytes script = {0x76, 0xA9};
    appendPush(script, hash);
    script.push_back(0x88);
    script.push_back(0xAC);
    return script;
}

Bytes payToWitnessPubKeyHash(const Bytes& hash) {
    Bytes script = {0x00};
    appendPush(script, hash);
    return script;
}

}  // namespace vorsim::bitcoin
