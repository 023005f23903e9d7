/* ORV_Z60N - driver library of the Z60 card reader.
 *
 * C ABI. Every function runs on its caller's thread and returns a result
 * code; nothing is shown, logged or thrown.
 *
 * Handles: the open functions return a small positive integer from the
 * library's own table of open ports and devices (0 when the open failed),
 * never the same twice in a process. A handle that is unknown, closed, of
 * the other kind, or marked dead after a failed HID transfer makes a
 * function that uses it fail (-1; the close functions -105) without touching
 * any descriptor.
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
 * whatever their handles: a call that passes its handle and argument checks
 * while another exchange runs waits until that one has ended, in the order
 * the calls came, and then runs under its own time limits. CancelCommand may
 * be called from any thread at any time and reaches the exchange running on
 * its port. The other functions take no turn. Nothing locks one handle for a
 * whole command: a handle closed on another thread fails every later call,
 * while an exchange already under way on it (running or waiting for its
 * turn) ends on its own. ReadReport and WriteReport share the device with
 * the USB exchanges: do not call them while a USB exchange runs.
 *
 * Time: once its turn has come, a serial exchange blocks for at most about
 * 17 s (1000 ms for the acknowledgement, then 8000 ms for the reply's start
 * and 8000 ms more for its rest), except that a CancelCommand on its port
 * ends the wait under way about 1000 ms after the cancel began, even where
 * that wait had less time left. A USB exchange has no overall limit: each of
 * its report transfers may take up to 6000 ms. A call waiting for its turn
 * blocks, on top of that, for the exchanges that came before it.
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

/* Serial port: "COMn", n from 1 to 255 in decimal digits, leading zeros
 * included ("COM01" opens COM1), and "COM" in any letter case (the
 * environment variable ORV_Z60_COM<n>, n without leading zeros, names its
 * device: ORV_Z60_COM1 for "COM01"; else /dev/ttyS<n-1>), or a device path
 * beginning with '/'. Baud rate 9600, 19200, 38400, 57600 or 115200; 8 data
 * bits, even parity, 1 stop bit.
 * Returns the handle, or 0 (any other name, no such port, not a terminal,
 * held by this process or locked by another program, a line that cannot be
 * set, or an unsupported rate). ORVZ60ROpen opens at 38400 baud and raises
 * DTR and RTS. */
/* 1 */ ORV_API int32_t ORVZ60RClose(int32_t handle); /* 0, or -105 */
/* 2 */ ORV_API int32_t ORVZ60ROpen(const char *port);
/* 3 */ ORV_API int32_t ORVZ60ROpenWithBaut(const char *port, int32_t baud);

/* USB: opens the first HID device with the reader's identifiers and reports
 * of at most 64 bytes that lets itself be opened; returns the handle, or 0.
 * Every USB call, the exchanges as well as ReadReport, WriteReport and
 * GetDeviceCapabilities, works on the device of the last USB open, whatever
 * live handle it is given; a failed transfer marks the handle given dead.
 * Once the device of the last open is closed, or after an open that found
 * nothing, every such call fails with -1 and marks no handle dead: open
 * twice and close the second, and the first handle fails every exchange
 * until the next open. So keep one USB open at a time, and open or close no
 * USB device while a USB exchange runs. */
/* 4 */ ORV_API int32_t ORVZ60UClose(int32_t handle); /* 0, or -105 (also for a dead handle) */
/* 5 */ ORV_API int32_t ORVZ60UOpen(void);

/* Sends the cancel sequence on a serial port: 0 when any two bytes arrive
 * within 1000 ms after it, whatever their values (the cancel is answered),
 * else -1. The cancel and an exchange on that port share one wait
 * limit: the cancel sets 1000 ms from its start, so the exchange's wait under
 * way ends at the latest about then, answered or not, and what the exchange
 * had received is dropped; a wait that the exchange begins while the cancel
 * runs sets its own limit for both. An answered cancel sets a flag that
 * belongs to the process, not to the port: the next exchange on any port
 * that gets its acknowledgement but no reply start in time reports ReType
 * 0x20 instead of 0x30 and clears the flag. A cancel answered on one port
 * thus turns such a time-out on another port into 0x20; exchanges that end
 * otherwise leave the flag set. */
/* 6 */ ORV_API int32_t CancelCommand(int32_t handle);
/* The input and output report lengths of the device of the last USB open
 * (at most 64): 0, or -1 with both left alone. The handle argument is not
 * used. */
/* 7 */ ORV_API int32_t GetDeviceCapabilities(int32_t handle, int32_t *inputLen, int32_t *outputLen);
/* Writes "v20120903" and its zero byte: text must hold 10 bytes. 0, or -1
 * for a null text. */
/* 8 */ ORV_API int32_t GetSysVerion(int32_t ignored, char *text);
/* One command exchange on a serial port: 0 with ReType 'P' or 'N', ST1 and
 * ST0 (the body's bytes 3 and 4; 0 for each one the body is too short to
 * hold, so both 0 for a body without status bytes) and the whole reply body
 * in RecData (RecLen bytes, up to 1019; RecLen 0 and RecData left alone for a
 * body of 4 bytes or less), or -1 with ReType 0x30 (no acknowledgement
 * within 1000 ms, no reply start within 8000 ms after it, or the reply's
 * rest not within 8000 ms more), 0x10 (line or format
 * error, a reply whose CRC does not match included) or 0x20 (no reply start
 * while the cancel flag was set; see CancelCommand). */
/* 9 */ ORV_API int32_t RS232_ExeCommand(int32_t handle, uint8_t CM, uint8_t PM, int32_t DataLen,
                                          const uint8_t *Data, uint8_t *ReType, uint8_t *ST1,
                                          uint8_t *ST0, int32_t *RecLen, uint8_t *RecData);
/* As RS232_ExeCommand, with the reply's codes apart: ReType, ReCM, RePM, ST1,
 * ST0 (0 for each one a short body lacks), then the data after them in
 * RecData (RecLen = body length - 5, or 0). */
/* 10 */ ORV_API int32_t RS232_ICCardTransmit(int32_t handle, int32_t ignored, uint8_t CM, uint8_t PM,
                                              int32_t DataLen, const uint8_t *Data, uint8_t *ReType,
                                              uint8_t *ReCM, uint8_t *RePM, uint8_t *ST1, uint8_t *ST0,
                                              int32_t *RecLen, uint8_t *RecData);
/* Reads one input report from the device of the last USB open (up to the
 * device's input length, at most 64 bytes: buffer must hold 64; length is
 * not used) within 6000 ms: 0, or -1. A failed transfer marks the handle
 * dead, and so does no report within 6000 ms. */
/* 11 */ ORV_API int32_t ReadReport(int32_t handle, uint8_t *buffer, int32_t length);
/* One command exchange over USB: 0 with ReType 'P' or 'N', ST1, ST0 and the
 * whole body (RecLen bytes, up to 1006, also when 4 or less; ST1 and ST0
 * that a short body lacks are the bytes after it in its report), or -1: a
 * failed report transfer or a first reply report marked neither 04h nor FFh
 * (ReType left alone, the handle dead), no device of the last USB open
 * (ReType left alone, no handle marked), or ReType 0x10 for a reply that is
 * not 'P' or 'N' or longer than 1006 bytes. */
/* 12 */ ORV_API int32_t USB_ExeCommand(int32_t handle, uint8_t CM, uint8_t PM, int32_t DataLen,
                                        const uint8_t *Data, uint8_t *ReType, uint8_t *ST1,
                                        uint8_t *ST0, int32_t *RecLen, uint8_t *RecData);
/* The framed exchange (frame with CRC, acknowledgements) over USB; outputs as
 * RS232_ICCardTransmit (data up to 998 bytes), except that the codes a short
 * body lacks are the bytes after it in its report (its CRC first, not 0).
 * Failures as USB_ExeCommand, with a first report that is not an
 * acknowledgement (byte 1 not 06h, a NAK included) in place of a bad
 * first-report mark (ReType left alone, the handle dead), and ReType 0x10
 * for a reply that is not 'P' or 'N', longer than 1003 bytes, or whose CRC
 * does not match. */
/* 13 */ ORV_API int32_t USB_ICCardTransmit(int32_t handle, int32_t ignored, uint8_t CM, uint8_t PM,
                                            int32_t DataLen, const uint8_t *Data, uint8_t *ReType,
                                            uint8_t *ReCM, uint8_t *RePM, uint8_t *ST1, uint8_t *ST0,
                                            int32_t *RecLen, uint8_t *RecData);
/* Sends one output report of the device's output length (at most 64 bytes,
 * read from buffer; length is not used) to the device of the last USB open
 * within 6000 ms: 0, or -1. A failed transfer marks the handle dead. The
 * buffer is left as it was. */
/* 14 */ ORV_API int32_t WriteReport(int32_t handle, const uint8_t *buffer, int32_t length);

#ifdef __cplusplus
}
#endif

#endif
