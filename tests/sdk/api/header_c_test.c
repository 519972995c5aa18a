/* The public header compiled as C: record layout and calls through the C interface. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "VOR_SDK.h"
#include "simdevice_c.h"

/* The offsets leave 32 bytes before serialNumber, 24 before pinRetriesLeft, 2 each for the two
   retry counters, and 4 each for bluetoothVersion and firmwareVersion, so a C caller's record ends
   at byte 68 with no padding anywhere. */
_Static_assert(offsetof(VOR_DeviceInfoRecord, label) == 0, "label first");
_Static_assert(offsetof(VOR_DeviceInfoRecord, serialNumber) == 32, "serial after the label");
_Static_assert(offsetof(VOR_DeviceInfoRecord, pinRetriesLeft) == 56, "retries after the serial");
_Static_assert(offsetof(VOR_DeviceInfoRecord, pinRetriesMax) == 58, "limit after the retries");
_Static_assert(offsetof(VOR_DeviceInfoRecord, bluetoothVersion) == 60, "bluetooth version");
_Static_assert(offsetof(VOR_DeviceInfoRecord, firmwareVersion) == 64, "firmware version last");
_Static_assert(sizeof(VOR_DeviceInfoRecord) == 68, "no gaps, no tail");
/* The result code is 8 bytes wide, the boolean 4 and VOR_UINT16 2, as a C caller sees them through
   the header. */
_Static_assert(sizeof(VOR_RV) == 8 && sizeof(VOR_BOOL) == 4 && sizeof(VOR_UINT16) == 2,
               "code widths");

/* Counts failed CHECKs; every check still runs, and main returns 1 if any failed. */
static int failures = 0;

/* Prints file, line and the condition's text, then continues instead of aborting; the do/while(0)
   wrapper makes it one statement after an unbraced if. */
#define CHECK(cond)                                                    \
    do {                                                               \
        if (!(cond)) {                                                 \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                \
        }                                                              \
    } while (0)

int main(void) {
    VOR_UINT16 ids[8];
    char* text = NULL;
    VOR_DeviceInfoRecord info;
    /* Starting at 0xEE lets the battery check prove that an unsupported query leaves the output
       byte untouched. */
    VOR_UINT8 level = 0xEE;
    VOR_UINT16 context = 0;
    /* Holds the device's command count before the context calls, so later checks count only the
       commands those calls sent. */
    int sent = 0;
    /* A C enumeration holds any 32-bit value, also one with the top bit set. */
    CONTEXT_PARAMS_BTC params = {(VOR_ENUM_COINTYPE_BTC)0x80000000u, "m/44'/0'/0'",
                                 VOR_BTC_TRANS_LEGACY};
    const char* version = VOR_GetVersion();

    /* The version must begin with "1.1.0." and be 12 characters long, so six more characters
       follow the prefix. */
    CHECK(strncmp(version, "1.1.0.", 6) == 0 && strlen(version) == 12);
    CHECK(VOR_FreeMemory(NULL) == VOR_RV_UNKNOWN_MEMORY);
    CHECK(VOR_QueryBattery(1, &level) == VOR_RV_NOT_SUPPORTED && level == 0xEE);
    CHECK(VOR_initDevice() == VOR_RV_NOT_SUPPORTED);

    /* Every slot starts as 0xFFFF, so a first slot still at 0xFFFF shows that the listing wrote no
       handle. */
    memset(ids, 0xFF, sizeof ids);
    CHECK(VOR_ListDeviceHid(ids) == VOR_RV_OK);
    CHECK(ids[0] == 0xFFFF);

    simdevice_plug();
    CHECK(VOR_ListDeviceHid(ids) == VOR_RV_OK);
    /* With the one simulated device plugged, exactly one handle is written and the second slot
       keeps its 0xFFFF. */
    CHECK(ids[0] != 0xFFFF && ids[1] == 0xFFFF);
    CHECK(VOR_ConnetDeviceHid(ids[0]) == VOR_RV_OK);

    simdevice_answer("6a82");
    /* The reply comes back as hex text in memory that VOR_FreeMemory must release; a second free
       of the same pointer is reported as unknown memory. */
    CHECK(VOR_SendOneApdu(ids[0], "00a4040008a0000006472f0001", &text) == VOR_RV_OK);
    CHECK(text != NULL && strcmp(text, "6a82") == 0);
    CHECK(VOR_FreeMemory(text) == VOR_RV_OK);
    CHECK(VOR_FreeMemory(text) == VOR_RV_UNKNOWN_MEMORY);

    /* Answers are consumed in queue order, one per command: a bare 9000 for the first command,
       then a reply carrying an 4f02a001 entry, which comes back as the applet id "a001 " with a
       trailing space. */
    simdevice_answer("9000");
    simdevice_answer("4f02a0019000");
    text = NULL;
    CHECK(VOR_EnumApplets(ids[0], &text) == VOR_RV_OK);
    CHECK(text != NULL && strcmp(text, "a001 ") == 0);
    CHECK(VOR_FreeMemory(text) == VOR_RV_OK);

    sent = simdevice_commands();
    /* A coin type with the top bit set is refused, leaves context at 0 and sends nothing; with the
       valid type, four commands consume the four queued 9000 answers and a nonzero context comes
       back. */
    CHECK(VOR_CreateContextBTC(params, ids[0], &context) == VOR_RV_ARGUMENT_BAD && context == 0);
    params.coinType = VOR_COINTYPE_BTC;
    simdevice_answer("9000");
    simdevice_answer("9000");
    simdevice_answer("9000");
    simdevice_answer("9000");
    CHECK(VOR_CreateContextBTC(params, ids[0], &context) == VOR_RV_OK && context != 0);
    CHECK(simdevice_commands() == sent + 4);
    /* An out-of-range unit is refused before any command reaches the device, since the count stays
       at sent + 4. */
    CHECK(VOR_SetUnitBTC(context, (VOR_BTC_UNIT_TYPE)0x80000000u) == VOR_RV_ARGUMENT_BAD);
    CHECK(simdevice_commands() == sent + 4);
    CHECK(VOR_ClearContext(context) == VOR_RV_OK);

    /* Handle 0 is never listed. The 0xEE fill shows that GetDeviceInfo writes nothing for it, and
       both boolean queries return 0. */
    memset(&info, 0xEE, sizeof info);
    CHECK(VOR_GetDeviceInfo(0, &info) == VOR_RV_ARGUMENT_BAD);
    CHECK((unsigned char)info.label[0] == 0xEE);
    CHECK(VOR_IsBootLoader(0) == 0 && VOR_IsInitialize(0) == 0);

    CHECK(VOR_LockDevice(ids[0]) == VOR_RV_OK);
    CHECK(VOR_UnlockDevice(ids[0]) == VOR_RV_OK);
    CHECK(VOR_DisconnetDeviceHid(ids[0]) == VOR_RV_OK);
    /* Disconnect forgets the handle, so connecting it again is refused until a new listing. */
    CHECK(VOR_ConnetDeviceHid(ids[0]) == VOR_RV_ARGUMENT_BAD);

    simdevice_unplug();
    if (failures == 0) printf("C interface: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
