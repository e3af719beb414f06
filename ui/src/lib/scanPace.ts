// The pace numbers a scanner is told from a person by, in one place: the reader (lib/posScanner) and the
// search field's barcode rule (lib/searchBarcode) both read them here.

// Keys typed with nothing focused: the longest gap between two keys of one code, and the pause after the
// last key that ends a code without an Enter.
export const SCANNER_KEY_GAP_MS = 80
export const SCANNER_COMMIT_PAUSE_MS = 180

// The scan pace: a burst into a field is a scan only when every gap between its keys, and the one before
// its Enter, is this or less. A scanner sends a key every 10-20 ms and a hand on the numpad one every
// 50-70 ms at its quickest; 40 ms lies in the middle, so a scanner slowed by a loaded machine to twice its
// pace is still read, and a hand that hurries by a fifth is still typing. A typist's roll-over (two keys
// pressed almost together) is one quick gap among slow ones, so the burst stays typing.
export const SCAN_PACE_MS = 40

// A loaded machine can hold one of a scanner's keys back. A burst of at least this many characters that
// ends with Enter is still one scan when all its gaps keep the pace but one, and that one is shorter than
// the stall limit (inside the pause that ends a code). No hand types eight keys with all gaps but one
// within the scan pace; a gap of the stall limit or longer always ends a burst.
export const SCAN_STALL_MIN_LENGTH = 8
export const SCAN_STALL_MS = 150

// A single key is no barcode.
export const SCANNER_MIN_CODE = 2
// In the search field, a scanner that sends no Enter ends its code with the pause: a burst is then a scan
// once it holds this many keys at the scan pace. A roll-over joins two keys, now and then three; no hand
// types four keys each within the scan pace of the last.
export const SCANNER_MIN_PAUSED_CODE = 4
