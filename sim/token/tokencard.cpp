/*
 * Models the card behind the token. process parses an APDU and dispatch routes it: first to the
 * selected coin applet, then to the card's own commands under CLA 00 and CLA 80, and last to the
 * script commands that load applets, update images and switch mode. Besides TokenState, the card
 * keeps sessions in progress (an applet load, an image update, a logo upload, a server
 * certificate), and restart clears them all. No command touches the bus: an Answer carries an
 * optional mode, and the caller carries out the restart. The mode gates which commands are
 * accepted.
 */
#include "tokencard.h"

#include "btcapplet.h"
#include "ethapplet.h"
#include "hashes.h"
#include "receipt.h"
#include "statuswords.h"
#include "tlv.h"

namespace vorsim {

namespace {

using namespace statuswords;

constexpr uint16_t kRefusedByUser = 0x90A5;

// Big-endian encodings: be16(0x012C) gives 01 2C, and be32(0x01020304) gives 01 02 03 04.
Bytes be16(uint16_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }

Bytes be32(uint32_t v) {
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// GET DATA of the device data: DF FF 02 followed by a two-byte selector.
std::optional<uint16_t> deviceDataSelector(const Bytes& data) {
    // The data must be exactly five bytes with the DF FF 02 tag: DF FF 02 81 01 gives 0x8101.
    if (data.size() != 5 || data[0] != 0xDF || data[1] != 0xFF || data[2] != 0x02) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(data[3] << 8 | data[4]);
}

const Bytes kCertificateKeyReference = {0xA6, 0x04, 0x83, 0x02, 0x15, 0x18};
const Bytes kBootloaderMarker = {0xD0, 'B', 'o', 'o', 't', 'l', 'o', 'a', 'd', 'e', 'r'};

}  // namespace

TokenCard::TokenCard(TokenState state, EcKey key, Certificate certificate)
    : state_(std::move(state)), key_(std::move(key)), certificate_(std::move(certificate)) {
    // Only these two applets have code here. Other ids in state_.applets find nothing in
    // coinApplets_, so their commands fall through to the card's own dispatch.
    coinApplets_.emplace(kBtcAid, std::make_unique<BtcApplet>());
    coinApplets_.emplace(kEthAid, std::make_unique<EthApplet>());
}

TokenCard::Answer TokenCard::process(const Bytes& command) {
    const auto apdu = CommandApdu::parse(command);
    // Unparsable bytes answer wrong length and never reach an applet.
    if (!apdu) return {sw(kWrongLength), std::nullopt};
    return dispatch(*apdu);
}

void TokenCard::restart(TokenMode mode) {
    // Only a switch from normal mode into the bootloader erases the applets; a restart into the
    // mode already running keeps them.
    if (mode == TokenMode::Bootloader && state_.mode == TokenMode::Normal) {
        state_.applets.clear();  // the bootloader keeps no applets
    }
    state_.mode = mode;
    // Each session in progress ends: the selection (deselecting its applet), a pending server
    // certificate, an applet load, an image update and a partly stored logo.
    state_.virtualPasswordShown = false;
    setSelected(std::nullopt);
    serverCertificate_.reset();
    load_.reset();
    update_.reset();
    logo_.clear();
    nextLogoBlock_ = 0;
}

std::optional<Bytes> TokenCard::toSelectedApplet(const CommandApdu& a) {
    // Coin applets work only in normal mode; nullopt lets the card handle the command itself.
    if (state_.mode != TokenMode::Normal || !selected_) return std::nullopt;
    const auto it = coinApplets_.find(*selected_);
    if (it == coinApplets_.end()) return std::nullopt;
    return it->second->process(a, state_);
}

// Selecting an applet again also ends its work in progress, as on a real card.
void TokenCard::setSelected(std::optional<Bytes> aid) {
    if (selected_) {
        const auto it = coinApplets_.find(*selected_);
        if (it != coinApplets_.end()) it->second->deselect();
    }
    selected_ = std::move(aid);
}

TokenCard::Answer TokenCard::dispatch(const CommandApdu& a) {
    const bool normal = state_.mode == TokenMode::Normal;
    // SELECT always goes to the card. Any other command goes to the selected applet first, and the
    // card handles it only when toSelectedApplet gives nothing.
    if (a.ins != 0xA4) {
        if (auto answer = toSelectedApplet(a)) return {std::move(*answer), std::nullopt};
    }
    if (a.cla == 0x00) {
        switch (a.ins) {
            case 0xA4:
                return {select(a), std::nullopt};
            case 0x20:
                // PIN, virtual password and timeout commands work only in normal mode.
                return {normal ? verifyPin(a) : sw(kInsNotSupported), std::nullopt};
            case 0x29:
                return {normal ? virtualPassword(a) : sw(kInsNotSupported), std::nullopt};
            case 0xFB:
                return {normal ? setTimeout(a) : sw(kInsNotSupported), std::nullopt};
            case 0xD6:  // no battery gauge on this model
                return {sw(kFunctionNotSupported), std::nullopt};
            default:
                return {sw(kInsNotSupported), std::nullopt};
        }
    }
    if (a.cla != 0x80) return {sw(kClaNotSupported), std::nullopt};
    switch (a.ins) {
        case 0xCB:
            return {getDeviceData(a), std::nullopt};
        case 0xCA:
            return {getData(a), std::nullopt};
        case 0xE2:
            return {u2fVersion(a), std::nullopt};
        case receiptapdu::kInsPerformSecurityOperation:
            return {performSecurityOperation(a), std::nullopt};
        case receiptapdu::kInsMutualAuthenticate:
            return {mutualAuthenticate(a), std::nullopt};
        default:
            break;
    }
    // Once the card's own CLA 80 commands are ruled out, only script commands remain. A script
    // command that fails to parse answers the parser's status.
    if (!script::isScriptCommand(a)) return {sw(kInsNotSupported), std::nullopt};
    const auto parsed = script::parse(a);
    if (!parsed.command) return {sw(parsed.status), std::nullopt};
    return script(*parsed.command);
}

Bytes TokenCard::select(const CommandApdu& a) {
    // Only selection by name is supported (P1 04, P2 00).
    if (a.p1 != 0x04 || a.p2 != 0x00) return sw(kWrongP1P2);
    // An empty SELECT deselects. In the bootloader it answers the marker, then 20, then a byte
    // that is 00 when the firmware is intact and 01 when it is not.
    if (a.data.empty()) {
        setSelected(std::nullopt);
        if (state_.mode == TokenMode::Normal) return sw(kOk);
        Bytes answer = kBootloaderMarker;
        answer.push_back(0x20);
        answer.push_back(state_.firmwareIntact ? 0x00 : 0x01);
        return ok(std::move(answer));
    }
    const auto it = state_.applets.find(a.data);
    // In the bootloader no applet can be selected, even one that is still listed.
    if (state_.mode != TokenMode::Normal || it == state_.applets.end()) return sw(kNotFound);
    setSelected(a.data);
    // FCI: the version under 84, then the applet id.
    Bytes fci;
    tlv::append(fci, 0x84, be32(it->second));
    tlv::append(fci, 0x4F, a.data);
    return ok(tlv::encode(0x6F, fci));
}

Bytes TokenCard::getDeviceData(const CommandApdu& a) {
    if (a.p1 != 0x80 || a.p2 != 0x00) return sw(kWrongP1P2);
    const auto selector = deviceDataSelector(a.data);
    if (!selector) return sw(kWrongData);
    const bool normal = state_.mode == TokenMode::Normal;
    // The Bluetooth version, the firmware version and the serial are answered in both modes; the
    // other selectors only in normal mode.
    switch (*selector) {
        case 0x8100:
            return ok(be16(state_.bluetoothVersion));
        case 0x8003:
            return ok(be16(state_.firmwareVersion));
        case 0x8101:
            return ok(Bytes(state_.serial.begin(), state_.serial.end()));
        default:
            break;
    }
    if (!normal) return sw(kDataNotFound);
    switch (*selector) {
        case 0x8104:
            return ok(Bytes(state_.label.begin(), state_.label.end()));
        case 0x8102:
            return ok({state_.pinTriesLeft});
        case 0x8103:
            return ok({state_.pinTryLimit});
        case 0x8105:
            return state_.initialised ? ok({'Z'}) : sw(kDataNotFound);
        case 0x8106: {
            Bytes list;
            // Only the applet ids are listed, each under tag 4F, in the iteration order of
            // state_.applets.
            for (const auto& [aid, version] : state_.applets) tlv::append(list, 0x4F, aid);
            return ok(std::move(list));
        }
        default:
            return sw(kDataNotFound);
    }
}

Bytes TokenCard::getData(const CommandApdu& a) {
    if (a.p1 == 0xBF && a.p2 == 0x21) {
        // The key reference must match these bytes exactly, or the card answers data not found.
        if (a.data != kCertificateKeyReference) return sw(kDataNotFound);
        return ok(certificateStoreRecord(certificate_.encode()));
    }
    if (a.p1 == 0x80 && a.p2 == 0x09) {
        // The bootloader version request takes no data.
        if (!a.data.empty()) return sw(kWrongLength);
        return ok(be16(state_.bootloaderVersion));
    }
    return sw(kDataNotFound);
}

Bytes TokenCard::u2fVersion(const CommandApdu& a) {
    // Answered only while the applet under kU2fAid is selected.
    if (!selected_ || *selected_ != kU2fAid) return sw(kInsNotSupported);
    if (a.p1 != 0x80 || a.p2 != 0x00) return sw(kWrongP1P2);
    // Malformed data gives nullopt, which compares unequal to 0x8001, so it also answers not
    // found.
    if (deviceDataSelector(a.data) != 0x8001) return sw(kDataNotFound);
    Bytes answer = {0xDF, 0xFF, 0x07, 0x80, 0x01, 0x04};
    const Bytes version = be32(state_.applets.at(kU2fAid));
    answer.insert(answer.end(), version.begin(), version.end());
    return ok(std::move(answer));
}

Bytes TokenCard::verifyPin(const CommandApdu& a) {
    if (a.p1 != 0x02 || a.p2 != 0x00) return sw(kWrongP1P2);
    // A blocked PIN answers 6985 without counting down, so the counter never goes below zero.
    if (state_.pinTriesLeft == 0) return sw(kConditionsNotSatisfied);
    const auto triesLeft = [this] {
        // The low nibble carries the tries left: with 3 left the status is 63C3. Counts above 15
        // show only their low four bits.
        return static_cast<uint16_t>(0x63C0 | (state_.pinTriesLeft & 0x0F));
    };
    if (a.data.empty()) return sw(triesLeft());  // asks for the counter, costs no try
    Bytes expected;
    // The PIN's ASCII digits become raw values, so the PIN "1234" expects the data 01 02 03 04.
    for (char c : state_.pin) expected.push_back(static_cast<uint8_t>(c - '0'));
    if (a.data == expected) {
        // A correct PIN resets the counter to the limit.
        state_.pinTriesLeft = state_.pinTryLimit;
        return sw(kOk);
    }
    --state_.pinTriesLeft;
    return sw(triesLeft());
}

Bytes TokenCard::virtualPassword(const CommandApdu& a) {
    if (a.p2 != 0x00 || (a.p1 != 0x00 && a.p1 != 0x80)) return sw(kWrongP1P2);
    // P1 00 shows the virtual password and P1 80 hides it.
    state_.virtualPasswordShown = a.p1 == 0x00;
    return sw(kOk);
}

Bytes TokenCard::setTimeout(const CommandApdu& a) {
    if (!a.data.empty()) return sw(kWrongLength);
    // P1 and P2 form one big-endian number: P1 01 with P2 2C gives a timeout of 300.
    state_.timeout = static_cast<uint16_t>(a.p1 << 8 | a.p2);
    return sw(kOk);
}

Bytes TokenCard::performSecurityOperation(const CommandApdu& a) {
    // The expected P2 depends on the mode, so a certificate sent for the other mode answers wrong
    // P1/P2.
    const uint8_t expectedP2 = state_.mode == TokenMode::Normal
                                   ? receiptapdu::kP2CertificateNormal
                                   : receiptapdu::kP2CertificateBootloader;
    if (a.p1 != receiptapdu::kP1 || a.p2 != expectedP2) return sw(kWrongP1P2);
    // Any earlier certificate is dropped first, so a failed attempt leaves nothing for
    // mutualAuthenticate.
    serverCertificate_.reset();
    const auto cert = Certificate::parse(a.data);
    // Only the maker's update server may ask for a receipt.
    if (!cert || cert->role != CertificateRole::Server || !cert->isSignedBy(makerKey())) {
        return sw(kWrongData);
    }
    serverCertificate_ = a.data;
    return sw(kOk);
}

Bytes TokenCard::mutualAuthenticate(const CommandApdu& a) {
    if (a.p1 != receiptapdu::kP1 || a.p2 != receiptapdu::kP2MutualAuthenticate) {
        return sw(kWrongP1P2);
    }
    // A certificate must have been accepted by performSecurityOperation since it was last used or
    // the card restarted.
    if (!serverCertificate_) return sw(kConditionsNotSatisfied);
    const Bytes serverCertificate = *serverCertificate_;
    serverCertificate_.reset();  // one receipt per certificate
    const auto serverKey = receiptapdu::serverKeyFromMutualAuthenticateData(a.data);
    if (!serverKey) return sw(kWrongData);
    // The receipt is computed from the device key, the server certificate and the server key; the
    // answer wraps it under tag 86.
    const auto receipt = computeReceipt(key_, serverCertificate, *serverKey);
    if (!receipt) return sw(kWrongData);
    return ok(tlv::encode(0x86, *receipt));
}

TokenCard::Answer TokenCard::script(const script::Command& command) {
    const bool normal = state_.mode == TokenMode::Normal;
    const auto answer = [](uint16_t status) { return Answer{sw(status), std::nullopt}; };
    if (const auto* c = std::get_if<script::DeleteApplet>(&command)) {
        if (!normal) return answer(kConditionsNotSatisfied);
        // erase returns how many entries it removed, so an unknown id answers data not found.
        if (state_.applets.erase(c->aid) == 0) return answer(kDataNotFound);
        if (selected_ == c->aid) setSelected(std::nullopt);
        return answer(kOk);
    }
    if (const auto* c = std::get_if<script::InstallForLoad>(&command)) {
        // A load needs normal mode and an id that is not installed yet. A new InstallForLoad
        // replaces any unfinished load.
        if (!normal || state_.applets.count(c->aid)) return answer(kConditionsNotSatisfied);
        load_ = Load{c->aid, c->codeSize, 0, 0, false};
        return answer(kOk);
    }
    if (const auto* c = std::get_if<script::LoadBlock>(&command)) {
        if (!normal || !load_ || load_->complete) return answer(kConditionsNotSatisfied);
        // Block numbers wrap at 256: when nextBlock is 256, the block must be numbered 00.
        if (c->blockNumber != (load_->nextBlock & 0xFF)) return answer(kWrongP1P2);
        // received never exceeds size, so the subtraction cannot underflow. A block larger than
        // what remains is refused and leaves the load unchanged.
        if (c->code.size() > load_->size - load_->received) return answer(kWrongData);
        load_->received += static_cast<uint32_t>(c->code.size());
        ++load_->nextBlock;
        if (c->last) {
            // A last block that leaves the load short discards the whole load, so loading must
            // start again with InstallForLoad.
            if (load_->received != load_->size) {
                load_.reset();
                return answer(kWrongData);
            }
            load_->complete = true;
        }
        return answer(kOk);
    }
    if (const auto* c = std::get_if<script::InstallForInstall>(&command)) {
        // Installing needs a complete load for the same id. The applet then appears with the
        // command's version, and the load is gone.
        if (!normal || !load_ || !load_->complete || load_->aid != c->aid) {
            return answer(kConditionsNotSatisfied);
        }
        load_.reset();
        state_.applets[c->aid] = c->version;
        return answer(kOk);
    }
    if (const auto* c = std::get_if<script::SwitchMode>(&command)) return switchMode(*c);
    // The firmware and the bootloader are written by the bootloader; the Bluetooth radio is
    // updated through whichever is running.
    const auto writable = [normal](script::UpdateTarget t) {
        return !normal || t == script::UpdateTarget::Bluetooth;
    };
    if (const auto* c = std::get_if<script::UpdateBegin>(&command)) {
        // UpdateBegin and UpdateBlock never ask for a restart; only a commit can.
        return {writable(c->target) ? updateBegin(*c) : sw(kConditionsNotSatisfied), std::nullopt};
    }
    if (const auto* c = std::get_if<script::UpdateBlock>(&command)) {
        return {writable(c->target) ? updateBlock(*c) : sw(kConditionsNotSatisfied), std::nullopt};
    }
    if (const auto* c = std::get_if<script::UpdateCommit>(&command)) {
        return writable(c->target) ? updateCommit(*c) : answer(kConditionsNotSatisfied);
    }
    if (const auto* c = std::get_if<script::DrawImage>(&command)) {
        // Drawn images pile up in the state in order, in either mode.
        state_.screen.push_back(c->imageNo);
        return answer(kOk);
    }
    const auto& c = std::get<script::StoreLogo>(command);
    // Logo blocks are numbered like load blocks. A wrong number answers wrong P1/P2 and keeps the
    // bytes already collected.
    if (c.blockNumber != (nextLogoBlock_ & 0xFF)) return answer(kWrongP1P2);
    logo_.insert(logo_.end(), c.data.begin(), c.data.end());
    ++nextLogoBlock_;
    if (c.last) {
        // The last block moves the collected bytes into storedLogo; logo_ is then cleared to a
        // known empty state, and numbering starts again at 0.
        state_.storedLogo = std::move(logo_);
        logo_.clear();
        nextLogoBlock_ = 0;
    }
    return answer(kOk);
}

TokenCard::Answer TokenCard::switchMode(const script::SwitchMode& command) {
    if (command.target == script::TargetMode::Bootloader) {
        if (state_.mode != TokenMode::Normal) return {sw(kConditionsNotSatisfied), std::nullopt};
        // Entering the bootloader erases the applets, so the user confirms on the device.
        switch (confirmation) {
            case Confirmation::Refuse:
                return {sw(kRefusedByUser), std::nullopt};
            case Confirmation::Fail:
                return {sw(kConditionsNotSatisfied), std::nullopt};
            case Confirmation::Accept:
                return {sw(kOk), TokenMode::Bootloader};
        }
    }
    // Leaving the bootloader needs a firmware to start.
    if (state_.mode != TokenMode::Bootloader || !state_.firmwareIntact) {
        return {sw(kConditionsNotSatisfied), std::nullopt};
    }
    return {sw(kOk), TokenMode::Normal};
}

Bytes TokenCard::updateBegin(const script::UpdateBegin& command) {
    // An empty image is refused. A new begin replaces any update in progress.
    if (command.imageSize == 0) return sw(kWrongData);
    update_ = Update{command.target, command.version, command.imageSize, {}, 0};
    // The old firmware is erased before the new one is written.
    if (command.target == script::UpdateTarget::Firmware) state_.firmwareIntact = false;
    return sw(kOk);
}

Bytes TokenCard::updateBlock(const script::UpdateBlock& command) {
    if (!update_ || update_->target != command.target) return sw(kConditionsNotSatisfied);
    if (command.blockNumber != (update_->nextBlock & 0xFF)) return sw(kWrongP1P2);
    // Blocks may not overshoot the announced size, so the image grows only through accepted
    // blocks.
    if (command.image.size() > update_->size - update_->image.size()) return sw(kWrongData);
    update_->image.insert(update_->image.end(), command.image.begin(), command.image.end());
    ++update_->nextBlock;
    return sw(kOk);
}

TokenCard::Answer TokenCard::updateCommit(const script::UpdateCommit& command) {
    if (!update_ || update_->target != command.target || update_->image.size() != update_->size) {
        return {sw(kConditionsNotSatisfied), std::nullopt};
    }
    const Update update = std::move(*update_);
    // The update is used up before the digest check, so a mismatch means starting again with
    // UpdateBegin. A failed firmware update leaves firmwareIntact false.
    update_.reset();
    if (hashes::sha256(update.image) != command.digest) return {sw(kWrongData), std::nullopt};
    switch (update.target) {
        case script::UpdateTarget::Firmware:
            state_.firmwareVersion = update.version;
            state_.firmwareIntact = true;
            return {sw(kOk), TokenMode::Normal};  // starts the new firmware
        case script::UpdateTarget::Bootloader:
            state_.bootloaderVersion = update.version;
            return {sw(kOk), TokenMode::Bootloader};  // starts the new bootloader
        case script::UpdateTarget::Bluetooth:
            state_.bluetoothVersion = update.version;
            return {sw(kOk), std::nullopt};
    }
    // Reached only for a target value outside the three handled above.
    return {sw(kWrongData), std::nullopt};
}

}  // namespace vorsim
