// tessaril-store: reads and edits the settings store from the command line, as a registry
// editor does on Windows.
//
//   tessaril-store [--db PATH] get KEY NAME
//   tessaril-store [--db PATH] set KEY NAME VALUE
//   tessaril-store [--db PATH] delete KEY [NAME]
//   tessaril-store [--db PATH] list [KEY]
//   tessaril-store [--db PATH] dump
//   tessaril-store [--db PATH] load FILE        (FILE "-" reads standard input)
//
// KEY is a full key path, in the local-machine root unless its first name is HKEY_CLASSES_ROOT
// or HKCR (HKEY_LOCAL_MACHINE and HKLM name the local-machine root); like a registry's, its
// names are at most 255 characters and it has at most 512 levels. NAME "" is the key's default
// value. Exit status: 0 done; 1 nothing there (a missing value, key) or the store refused the
// change; 2 bad input (unknown command, missing argument, unreadable dump, a key path beyond
// those limits), after which nothing has changed.
//
// get, list and dump only read: they create no store, and read one whose file or folder is
// read-only. delete creates no store either. A change that meets another program's write (the
// running program's) waits for it some seconds; a store that stays busy is said to be busy.
//
// The dump is line-based text, written and read back exactly:
//   Tessaril store dump 1
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Mirelda\Tessaril]
//   "logevents"="yes"
//   @="the default value"
//   "other"=hex(4):01,00,00,00
// Every key has its own [..] line, so keys without values come back too. In the quoted texts
// \\ \" \n \r \t \0 and \xHH stand for the bytes that cannot appear as they are; other bytes
// (UTF-8 among them) stand for themselves. In key lines, %HH stands for a control byte or
// "%". Values of other types than text are written as hex(TYPE): and their bytes. Loading adds
// to what the store holds (in one transaction: all of it or, on any failure, nothing).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tessaril
{

// args: the command line without the program name.
int RunStoreTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace tessaril
