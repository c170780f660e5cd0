/* Tagged markers inside the stand-in Windows programs.
 *
 * A tagged marker is 6 bytes: 0x77 0x77 followed by a 32-bit tag (little-endian). In these
 * programs each marker is directly followed by a u32 that the builders read or fill in.
 *
 * - Data marker (tag "gT)H"): the uninstaller and the patch applier hold it exactly once; the
 *   builder writes the program's own length into the u32 behind it. The setup stub never holds it
 *   (the installer's data marker follows the stub in the file).
 * - Key marker (patch applier only): the u32 behind it is the applier's integrity-key value.
 *
 * Plain C; the C++ builders may include it for the same constants.
 */
#ifndef KYP_STUBS_STUB_MARKERS_H
#define KYP_STUBS_STUB_MARKERS_H

#define STUB_MARKER_LEAD_BYTE 0x77u
#define STUB_MARKER_SIZE      6u

/* "gT)H" */
#define STUB_DATA_MARKER_TAG 0x48295467u
/* "kF9q" */
#define STUB_KEY_MARKER_TAG 0x7139466Bu
/* The patch applier's integrity-key value, stored behind the key marker. */
#define STUB_KEY_VALUE 0x5EC7A1D3u

/* The 6 marker bytes followed by the u32 value, as a byte initializer. */
#define STUB_BYTE(v, n) ((unsigned char)(((v) >> (8 * (n))) & 0xFFu))
#define STUB_MARKER_BYTES(tag, value)                                                                    \
  STUB_MARKER_LEAD_BYTE, STUB_MARKER_LEAD_BYTE, STUB_BYTE(tag, 0), STUB_BYTE(tag, 1), STUB_BYTE(tag, 2), \
      STUB_BYTE(tag, 3), STUB_BYTE(value, 0), STUB_BYTE(value, 1), STUB_BYTE(value, 2), STUB_BYTE(value, 3)

#endif
