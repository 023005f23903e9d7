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
 * Buffers belong to the caller. RecData must hold the longest reply body the
 * reader can send: 1019 bytes on the serial line (the program passes 1025).
 * DataLen above 1016 is refused before anything is sent (-1, ReType 0x10).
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

/* 1 */ ORV_API int32_t ORVZ60RClose(int32_t handle);
/* 2 */ ORV_API int32_t ORVZ60ROpen(const char *port);
/* 3 */ ORV_API int32_t ORVZ60ROpenWithBaut(const char *port, int32_t baud);
/* 4 */ ORV_API int32_t ORVZ60UClose(int32_t handle);
/* 5 */ ORV_API int32_t ORVZ60UOpen(void);
/* 6 */ ORV_API int32_t CancelCommand(int32_t handle);
/* 7 */ ORV_API int32_t GetDeviceCapabilities(int32_t handle, int32_t *inputLen, int32_t *outputLen);
/* 8 */ ORV_API int32_t GetSysVerion(int32_t ignored, char *text);
/* 9 */ ORV_API int32_t RS232_ExeCommand(int32_t handle, uint8_t CM, uint8_t PM, int32_t DataLen,
                                          const uint8_t *Data, uint8_t *ReType, uint8_t *ST1,
                                          uint8_t *ST0, int32_t *RecLen, uint8_t *RecData);
/* 10 */ ORV_API int32_t RS232_ICCardTransmit(int32_t handle, int32_t ignored, uint8_t CM, uint8_t PM,
                                              int32_t DataLen, const uint8_t *Data, uint8_t *ReType,
                                              uint8_t *ReCM, uint8_t *RePM, uint8_t *ST1, uint8_t *ST0,
                                              int32_t *RecLen, uint8_t *RecData);
/* 11 */ ORV_API int32_t ReadReport(int32_t handle, uint8_t *buffer, int32_t length);
/* 12 */ ORV_API int32_t USB_ExeCommand(int32_t handle, uint8_t CM, uint8_t PM, int32_t DataLen,
                                        const uint8_t *Data, uint8_t *ReType, uint8_t *ST1,
                                        uint8_t *ST0, int32_t *RecLen, uint8_t *RecData);
/* 13 */ ORV_API int32_t USB_ICCardTransmit(int32_t handle, int32_t ignored, uint8_t CM, uint8_t PM,
                                            int32_t DataLen, const uint8_t *Data, uint8_t *ReType,
                                            uint8_t *ReCM, uint8_t *RePM, uint8_t *ST1, uint8_t *ST0,
                                            int32_t *RecLen, uint8_t *RecData);
/* 14 */ ORV_API int32_t WriteReport(int32_t handle, const uint8_t *buffer, int32_t length);

#ifdef __cplusplus
}
#endif

#endif
