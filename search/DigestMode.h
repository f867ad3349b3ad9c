// How a search decides which files hold the same content.
#pragma once

// OnDemand compares files byte for byte, and only files that share a size and
// their first 4 KiB, and computes one MD5 per class of identical files that
// has two members or more. Plain computes the MD5 of every file and looks it
// up in the store, file by file. Both give the same groups, numbers and
// Bridge calls; Plain is the reference the other is measured against.
enum class DigestMode { OnDemand, Plain };
