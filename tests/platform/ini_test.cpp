// Profile files read and written as the Windows profile functions do.
#include <gtest/gtest.h>

#include "platform/plat_ini.h"
#include "tests/support/test_game.h"

namespace {

IniDoc Doc(const std::string& text)
{
    TempDir dir;
    WriteTextFile(dir / "a.ini", text);
    IniDoc doc;
    EXPECT_TRUE(IniLoad(dir / "a.ini", doc));
    return doc;
}

} // namespace

TEST(Ini, ReadsIntegersAsTheProfileFunctionsDo)
{
    IniDoc doc = Doc("[Debug]\r\nA=12\r\nb = -2\r\nC=  +7x\r\nD=abc\r\nE=\r\nF=99999999999\r\n[debug]\r\nG=5\r\n");
    struct Case {
        const char* Key;
        i32 Default;
        i32 Expect;
    } cases[] = {
        {"a", 9, 12},     // names without regard to case
        {"B", 9, -2},     // negative values kept
        {"c", 9, 7},      // blanks, a sign, digits up to the first other character
        {"D", 9, 0},      // no digits
        {"E", 9, 9},      // an empty value gives the default
        {"Missing", 9, 9},
        {"G", 9, 5},      // a second section of the same name
        {"F", 0, static_cast<i32>(99999999999LL)}, // wraps as a 32-bit value
    };
    for (const Case& c : cases) EXPECT_EQ(IniInt(doc, "DEBUG", c.Key, c.Default), c.Expect) << c.Key;
}

TEST(Ini, StringsAreTrimmedAndUnquoted)
{
    IniDoc doc = Doc("[S]\nk1 =  value  \nk2=\"quoted \"\nk3='x'\nk4=\"half\n;k5=no\n");
    EXPECT_EQ(IniString(doc, "s", "K1", "d"), "value");
    EXPECT_EQ(IniString(doc, "s", "k2", "d"), "quoted ");
    EXPECT_EQ(IniString(doc, "s", "k3", "d"), "x");
    EXPECT_EQ(IniString(doc, "s", "k4", "d"), "\"half");
    EXPECT_EQ(IniString(doc, "s", "k9", "dflt"), "dflt");
    EXPECT_EQ(IniString(doc, "s", "k1", "", 3), "val");
    EXPECT_EQ(IniString(doc, "other", "k1", "d"), "d");
}

TEST(Ini, CutNeverSplitsADoubleByteCharacter)
{
    IniDoc doc = Doc("[S]\nk=a\x83\x65\x83\x58\n");
    EXPECT_EQ(IniString(doc, "S", "k", "", 2), "a");
    EXPECT_EQ(IniString(doc, "S", "k", "", 3), "a\x83\x65");
}

TEST(Ini, WritesInPlaceAndAppends)
{
    TempDir dir;
    WriteTextFile(dir / "a.ini", "; keep\r\n[SaveDel]\r\nDelFlg=1\r\nOther=x\r\n\r\n[Next]\r\nz=1\r\n");
    IniDoc doc;
    ASSERT_TRUE(IniLoad(dir / "a.ini", doc));
    IniSet(doc, "savedel", "delflg", "0");
    IniSet(doc, "SaveDel", "Added", "y");
    IniSet(doc, "New", "k", "v");
    ASSERT_TRUE(IniSave(dir / "a.ini", doc));
    EXPECT_EQ(ReadTextFile(dir / "a.ini"),
              "; keep\r\n[SaveDel]\r\nDelFlg=0\r\nOther=x\r\nAdded=y\r\n\r\n[Next]\r\nz=1\r\n[New]\r\nk=v\r\n");
}
