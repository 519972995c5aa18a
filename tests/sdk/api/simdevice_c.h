#ifndef SIMDEVICE_C_H
#define SIMDEVICE_C_H
/* One scripted simulated device for the C test. */

#ifdef __cplusplus
extern "C" {
#endif

void simdevice_plug(void);
/* Queues the answer (hex text) to the next command. */
void simdevice_answer(const char* hex);
/* The number of commands the device has received. */
int simdevice_commands(void);
void simdevice_unplug(void);

#ifdef __cplusplus
}
#endif

#endif
