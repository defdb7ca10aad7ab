// Holds a precompiled header that other targets of a sanitizer tree share.
int qv_pch_anchor() { return 0; }
