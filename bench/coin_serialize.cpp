/*
 * Times the serialisation of an unsigned segwit transaction with 100 inputs and 2 outputs, and
 * reports the transaction's size in bytes.
 */
#include <benchmark/benchmark.h>

#include "btctransaction.h"

namespace {

void BM_SerializeUnsignedTx100In2Out(benchmark::State& state) {
    static const char kPrevTx[] =
        "4a5e1e4baab89f3a32518a88c31bc87f618f76673e2cc77ab2127b7afdeda33b";
    // Inputs share one previous hash and differ by output index and amount; fields not set here
    // stay value-initialised.
    std::vector<INPUT_BTC> inputs(100);
    for (size_t i = 0; i < inputs.size(); ++i) {
        inputs[i].prevTxHash = kPrevTx;
        inputs[i].prevOutIndex = static_cast<VOR_UINT16>(i);
        inputs[i].amount = 10000 + i;
    }
    std::vector<OUTPUT_BTC> outputs(2);
    outputs[0].type = VOR_BTC_OUTPUT_PAYMENT;
    outputs[0].payment.address = "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa";
    outputs[0].payment.amount = 900000;
    outputs[1].type = VOR_BTC_OUTPUT_PAYMENT;
    outputs[1].payment.address = "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4";
    outputs[1].payment.amount = 90000;
    // Built outside the loop so each iteration writes into the same buffer; its size after the
    // last run becomes the counter.
    bitcoin::util::uchar_vector tx;
    for (auto _ : state) {
        if (vor::btc::serializeUnsignedTX(VOR_BTC_TRANS_SEGWIT, inputs, outputs, 0, tx) !=
            VOR_RV_OK) {
            state.SkipWithError("serialization failed");
            break;
        }
        benchmark::DoNotOptimize(tx.data());
    }
    state.counters["bytes"] = static_cast<double>(tx.size());
}
BENCHMARK(BM_SerializeUnsignedTx100In2Out);

}  // namespace
