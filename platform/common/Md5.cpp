/*
 * Turns the finished 16-byte digest into 32 lowercase hex characters, high half of each byte
 * first: 0x3a gives "3a".
 */
#include "platform/Md5.h"

wxString Md5::FinishHex()
{
    unsigned char digest[16];
    Finish(digest);
    static const char digits[] = "0123456789abcdef";
    char text[33];
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 0x0f];
    }
    text[32] = '\0';
    return wxString::FromAscii(text);
}
