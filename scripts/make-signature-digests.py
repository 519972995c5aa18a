#!/usr/bin/python3
"""Writes tests/data/signature_digests.txt: signature digests of small transactions as Debian's
python3-bitcoinlib computes them, for the simulated BTC applet's tests to compare with.

Run by a developer to regenerate the file: scripts/make-signature-digests.py
The keys are those of the BIP-32 test vector 1 seed (the simulated token's default seed), read
from the extended public keys in tests/data/bip32_vectors.txt, so the applet's own signatures
can be checked against these digests too.
"""

import os

from bitcoin.base58 import decode as base58_decode
from bitcoin.core import (COutPoint, CMutableTransaction, CMutableTxIn, CMutableTxOut,
                          CTransaction, Hash160, lx)
from bitcoin.core.script import (CScript, OP_CHECKSIG, OP_DUP, OP_EQUALVERIFY, OP_HASH160,
                                 SIGHASH_ALL, SIGVERSION_BASE, SIGVERSION_WITNESS_V0,
                                 SignatureHash)

SIGHASH_FORKID = 0x40
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")


def published_public_keys():
    keys = {}
    with open(os.path.join(DATA, "bip32_vectors.txt")) as vectors:
        for line in vectors:
            fields = line.split()
            if len(fields) == 2 and fields[0].startswith("m"):
                keys[fields[0]] = base58_decode(fields[1])[45:78]
    return keys


KEYS = published_public_keys()


def pay_to_key_hash(key_hash):
    return CScript([OP_DUP, OP_HASH160, key_hash, OP_EQUALVERIFY, OP_CHECKSIG])


def script_code(path):
    return pay_to_key_hash(Hash160(KEYS[path]))


def transaction(inputs, outputs, lock_time):
    tx = CMutableTransaction()
    tx.vin = [CMutableTxIn(COutPoint(lx(txid), index)) for txid, index, _, _ in inputs]
    tx.vout = [CMutableTxOut(amount, script) for amount, script in outputs]
    tx.nLockTime = lock_time
    return tx


def unsigned_form(tx, segwit):
    """The unsigned transaction as the device library sends it: a segwit one carries the marker
    and flag after the version and one empty witness placeholder before the lock time."""
    plain = tx.serialize()
    if not segwit:
        return plain
    return plain[:4] + b"\x00\x01" + plain[4:-4] + b"\x00" + plain[-4:]


# kind, inputs (previous id, index, key path, amount), outputs (amount, script), lock time.
CASES = [
    ("legacy",
     [("1111111111111111111111111111111111111111111111111111111111111101", 1, "m/0'/1", 60000),
      ("a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2fe", 7, "m/0'/1/2'",
       40000)],
     [(70000, pay_to_key_hash(bytes.fromhex("76a04053bda0a88bda5177b86a15c3b29f559873"))),
      (25000, script_code("m/0'"))],
     500123),
    ("legacy",
     [("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", 0, "m", 100000)],
     [(99000, pay_to_key_hash(bytes(20)))],
     0),
    ("witness_v0",
     [("3333333333333333333333333333333333333333333333333333333333333333", 2, "m/0'/1/2'/2",
       500000),
      ("4444444444444444444444444444444444444444444444444444444444444444", 0, "m/0'", 25000)],
     [(400000, CScript(b"\x00\x14" + bytes.fromhex("76a04053bda0a88bda5177b86a15c3b29f559873"))),
      (120000, pay_to_key_hash(Hash160(KEYS["m/0'/1"])))],
     0x11),
    ("forkid",
     [("5555555555555555555555555555555555555555555555555555555555555555", 3, "m/0'/1", 81000),
      ("6666666666666666666666666666666666666666666666666666666666666666", 1, "m", 19000)],
     [(90000, pay_to_key_hash(bytes.fromhex("76a04053bda0a88bda5177b86a15c3b29f559873"))),
      (9000, script_code("m/0'/1/2'"))],
     654321),
]


def rows():
    for kind, inputs, outputs, lock_time in CASES:
        tx = transaction(inputs, outputs, lock_time)
        unsigned = unsigned_form(tx, kind == "witness_v0").hex()
        hash_type = SIGHASH_ALL | SIGHASH_FORKID if kind == "forkid" else SIGHASH_ALL
        version = SIGVERSION_BASE if kind == "legacy" else SIGVERSION_WITNESS_V0
        for i, (_, _, path, amount) in enumerate(inputs):
            code = script_code(path)
            digest = SignatureHash(code, tx, i, hash_type, amount, version)
            yield [kind, path, unsigned, str(i), code.hex(), str(amount), "%02x" % hash_type,
                   digest.hex()]


def check_published_example():
    """The library must give the published BIP-143 digest before its others are trusted."""
    fields = {}
    with open(os.path.join(DATA, "bip143_native_p2wpkh.txt")) as vector:
        for line in vector:
            if not line.startswith("#"):
                name, value = line.split()
                fields[name] = value
    tx = CTransaction.deserialize(bytes.fromhex(fields["tx"]))
    digest = SignatureHash(CScript(bytes.fromhex(fields["scriptCode"])), tx, int(fields["input"]),
                           SIGHASH_ALL, int(fields["amount"]), SIGVERSION_WITNESS_V0)
    if digest.hex() != fields["digest"]:
        raise SystemExit("python3-bitcoinlib disagrees with the published BIP-143 example")


def main():
    check_published_example()
    with open(os.path.join(DATA, "signature_digests.txt"), "w") as out:
        out.write(
            "# Signature digests of python3-bitcoinlib (scripts/make-signature-digests.py), one\n"
            "# input a line: kind (legacy, witness_v0 = BIP-143, forkid = BIP-143 with the fork\n"
            "# id hash type), key path of the input's key (BIP-32 test vector 1 seed), unsigned\n"
            "# transaction as the device library sends it, input index, script code, amount,\n"
            "# hash type (hex), digest. Every input of a transaction has its line, in order.\n")
        for row in rows():
            out.write(" ".join(row) + "\n")


if __name__ == "__main__":
    main()
