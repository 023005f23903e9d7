/* ORV_Z60N - driver library of the Z60 card reader.
 *
 * C ABI. Every function runs on its caller's thread and returns a result
 * code; nothing is shown, logged or thrown.
 *
 * Handles: the open functions return a small positive integer from the
 * library's own table of open ports and devices (0 when the open failed).
 * A handle that is unknown, closed, or marked dead after a failed HID
 * transfer makes a function fail (-1; the close functions -105) without
 * touching any descriptor.
 *
 * Pointers: every pointer argument must be valid; Data only when DataLen is
 * above 0. A null one is refused before anything is sent or written, with
 * the result of a bad handle (-1; 0 from the open functions).
 *
 * Buffers belong to the caller; the library keeps none after it returns.
 * RecData must hold the longest reply data the reader can send: 1019 bytes
 * (ORV_MAX_SERIAL_REPLY; the program passes 1025). DataLen above 1016 is
 * refused before anything is sent (-1, ReType 0x10). On a failure the outputs
 * keep what the caller put there, except ReType where it tells the failure.
 *
 * Threads: exchanges (RS232_* and USB_*) run one at a time in a process,
 * whatever their handles: a call made while another exchange runs waits
 * until that one has ended, in the order the calls came, and then runs under
 * its own time limits. CancelCommand may be called from any thread at any
 * time and reaches the exchange running on its port. The other functions
 * take no turn. Nothing locks one handle for a whole command: a handle
 * closed on another thread fails every later call, while an exchange already
 * running on it ends on its own. ReadReport and WriteReport share the device
 * with the USB exchanges: do not call them while a USB exchange runs.
 */
#ifndef ORV_Z60N_H
#define ORV_Z60N_H

#include <stdint.h>

#if defined(ORV_Z60N_BUILDING)
#define ORV_API __attribute__((visibility("default")))
#else
#define ORV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ReType values */
#define ORV_RETYPE_POSITIVE   0x50 /* 'P' */
#define ORV_RETYPE_NEGATIVE   0x4E /* 'N' */
#define ORV_RETYPE_NO_ANSWER  0x30
#define ORV_RETYPE_LINE_ERROR 0x10
#define ORV_RETYPE_CANCELLED  0x20

#define ORV_MAX_DATA_LEN        1016 /* command data bytes */
#define ORV_MAX_SERIAL_REPLY    1019 /* serial reply body (RLEN) */
#define ORV_MAX_USB_REPLY       1006 /* USB_ExeCommand reply body (LEN) */
#define ORV_MAX_USB_FRAMED_REPLY 1003 /* USB_ICCardTransmit reply body */

/* Serial port: "COMn" (n >= 1; the environment variable ORV_Z60_COMn names
 * its device, else /dev/ttyS<n-1>) or a device path beginning with '/'.
 * Baud rate 9600, 19200, 38400, 57600 or 115200; 8 data bits, even parity,
 * 1 stop bit. Returns the handle, or 0 (no such port, not a terminal, in
 * use, or an unsupported rate). ORVZ60ROpen opens at 38400 baud. */
/* 1 */ ORV_API int32_t ORVZ60RClose(int32_t handle); /* 0, or -105 */
/* 2 */ ORV_API int32_t ORVZ60ROpen(const char *port);
/* 3 */ ORV_API int32_t ORVZ60ROpenWithBaut(const char *port, int32_t baud);

/* USB: opens the first HID device with the reader's identifiers and reports
 * of at most 64 bytes; returns the handle, or 0. ReadReport, WriteReport and
 * GetDeviceCapabilities work on the device of the last open. */
/* 4 */ ORV_API int32_t ORVZ60UClose(int32_t handle); /* 0, or -105 (also for a dead handle) */
/* 5 */ ORV_API int32_t ORVZ60UOpen(void);

/* Sends the cancel sequence on a serial port: 0 when the reader answered it
 * within 1000 ms, else -1. An exchange waiting on that port then ends about
 * 1000 ms later (ReType 0x20 while it waited for the reply's start). */
/* 6 */ ORV_API int32_t CancelCommand(int32_t handle);
/* The input and output report lengths of the device (at most 64): 0, or -1
 * with both left alone. The handle argument is not used. */
/* 7 */ ORV_API int32_t GetDeviceCapabilities(int32_t handle, int32_t *inputLen, int32_t *outputLen);
/* Writes "v20120903" and its zero byte: text must hold 10 bytes. 0, or -1
 * for a null text. */
/* 8 */ ORV_API int32_t GetSysVerion(int32_t ignored, char *text);
/* One command exchange on a serial port: 0 with ReType 'P' or 'N', ST1, ST0
 * and the whole reply body in RecData (RecLen bytes, up to 1019; RecLen 0 and
 * RecData left alone for a body of 4 bytes or less), or -1 with ReType 0x30
 * (no answer in 1000 ms, or a reply not complete in 8000 ms), 0x10 (line or
 * format error) or 0x20 (cancelled). */
/* 9 */ ORV_API int32_t RS232_ExeCommand(int32_t handle, uint8_t CM, uint8_t PM, int32_t DataLen,
                                          const uint8_t *Data, uint8_t *ReType, uint8_t *ST1,
                                          uint8_t *ST0, int32_t *RecLen, uint8_t *RecData);
/* As RS232_ExeCommand, with the reply's codes apart: ReType, ReCM, RePM, ST1,
 * ST0, then the data after them in RecData (RecLen = body length - 5, or 0). */
/* 10 */ ORV_API int32_t RS232_ICCardTransmit(int32_t handle, int32_t ignored, uint8_t CM, uint8_t PM,
                                              int32_t DataLen, const uint8_t *Data, uint8_t *ReType,
                                              uint8_t *ReCM, uint8_t *RePM, uint8_t *ST1, uint8_t *ST0,
                                              int32_t *RecLen, uint8_t *RecData);
/* Reads one input report (the device's input length, at most 64 bytes:
 * buffer must hold 64; length is not used) within 6000 ms: 0, or -1. A failed
 * transfer marks the handle dead. */
/* 11 */ ORV_API int32_t ReadReport(int32_t handle, uint8_t *buffer, int32_t length);
/* One command exchange over USB: 0 with ReType 'P' or 'N', ST1, ST0 and the
 * whole body (RecLen bytes, up to 1006, also when 4 or less), or -1: a
 * failed report transfer or a first reply report marked neither 04h nor FFh
 * (ReType left alone, the handle dead), or ReType 0x10 for a reply that is
 * not 'P' or 'N' or longer than 1006 bytes. */
/* 12 */ ORV_API int32_t USB_ExeCommand(int32_t handle, uint8_t CM, uint8_t PM, int32_t DataLen,
                                        const uint8_t *Data, uint8_t *ReType, uint8_t *ST1,
                                        uint8_t *ST0, int32_t *RecLen, uint8_t *RecData);
/* The framed exchange (frame with CRC, acknowledgements) over USB; outputs as
 * RS232_ICCardTransmit (data up to 998 bytes), failures as USB_ExeCommand
 * (no acknowledgement report: the handle dead), and ReType 0x10 for a reply
 * whose CRC does not match. */
/* 13 */ ORV_API int32_t USB_ICCardTransmit(int32_t handle, int32_t ignored, uint8_t CM, uint8_t PM,
                                            int32_t DataLen, const uint8_t *Data, uint8_t *ReType,
                                            uint8_t *ReCM, uint8_t *RePM, uint8_t *ST1, uint8_t *ST0,
                                            int32_t *RecLen, uint8_t *RecData);
/* Sends one output report of the device's output length (at most 64 bytes,
 * read from buffer; length is not used) within 6000 ms: 0, or -1. A failed
 * transfer marks the handle dead. The buffer is left as it was. */
/* 14 */ ORV_API int32_t WriteReport(int32_t handle, const uint8_t *buffer, int32_t length);

#ifdef __cplusplus
}
#endif

#endif
