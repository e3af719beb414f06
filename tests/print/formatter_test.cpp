// The receipt formatter: its line helpers, a golden CP866 stream for 58 and 80 mm, the raster geometry on a
// hand-checkable font, the font list, raster bands, and the mends (control characters, local time,
// fonts without a usable size).
#include <fstream>

#include <gtest/gtest.h>

#include "core/log.h"
#include "modules/print/formatter/cp866.h"
#include "modules/print/formatter/formatter.h"
#include "platform/system_fonts.h"
#include "print/tiny_font.h"
#include "support/fixture.h"

namespace varno::test {
namespace {

namespace f = print::formatter;
using f::Bytes;

// "8C A0 ..." as bytes.
Bytes hex(std::string_view text) {
  // Each byte takes three characters, two digits and a blank, hence the step of 3. "0A 1D" has 5
  // characters, so i is 0 and 3 and two bytes come out; empty text gives none.
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size() + 1; i += 3)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  return out;
}

// Builds an expected stream from pieces.
struct Stream {
  // The appenders return *this, so a whole printed line can be written as one chain. h() takes
  // bytes as hex, which CP866 letters need; a() copies its text unchanged and suits ASCII.
  Bytes bytes;
  Stream& h(std::string_view hex_text) {
    Bytes b = hex(hex_text);
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  Stream& a(std::string_view ascii) {
    bytes.insert(bytes.end(), ascii.begin(), ascii.end());
    return *this;
  }
  Stream& sp(std::size_t n) { return a(std::string(n, ' ')); }
  Stream& lf() { return h("0A"); }
};

// Fixed UTC+5 (Almaty), so the paper shows 14:05 UTC as 19:05.
std::optional<std::tm> utc_plus_5(std::int64_t secs) {
  // The offset is added before gmtime_r, so the result does not depend on the time zone of the
  // machine that runs the test.
  std::time_t t = static_cast<std::time_t>(secs + 5 * 3600);
  std::tm out{};
  gmtime_r(&t, &out);
  return out;
}

sales::SaleDetailLine line(std::string name, std::string unit, std::string qty, std::string price, std::string total,
                           std::optional<std::string> barcode) {
  // The ids are fixed dummies; the tests vary just the fields that reach the paper.
  return {"L",
          "S",
          "P",
          std::move(name),
          std::move(unit),
          std::move(qty),
          std::move(price),
          std::move(total),
          std::move(barcode)};
}
sales::SaleDetailPayment payment(std::string name, std::string amount) {
  // The last field is a value that no expected stream contains, so printing it in place of the
  // amount would fail the golden test.
  return {"PAY", "S", "PM", std::move(name), std::move(amount), "99999"};
}

// Cyrillic, a Kazakh letter, the tenge sign, a long name, two payments, no address.
sales::SaleDetail fixture_detail() {
  sales::SaleDetail d;
  d.sale = {"01SALE", "01SHIFT", "1500", "2025-03-01T14:05:09Z", false, "completed"};
  // The second name has 38 characters and " (шт)" makes it 43, one more than the 80 mm line holds,
  // so it is cut on both widths.
  d.lines = {line("Молоко", "л", "2.000", "150", "300", "4870001234567"),
             line("Очень длинное название товара для чека", "шт", "1", "1200", "1200", std::nullopt)};
  d.payments = {payment("Наличные ₸", "1000"), payment("Kaspi QR", "500")};
  return d;
}
// The empty second field is the address, which must leave no blank line on paper. Қ has no CP866
// code and prints as 3F.
settings::StoreSettings fixture_store() { return {"Магазин Қазына", "", "123456789012", "+7 701 555 0101"}; }

// The path does not exist, so no font can be read and the formatter falls back to CP866 text.
f::ReceiptOptions text_mode() { return {{"/nonexistent/font.ttf"}, utc_plus_5}; }

TEST(Formatter, GoldenTextStreamOn58And80mm) {
  const std::string magazin = "8C A0 A3 A0 A7 A8 AD", kazyna = "3F A0 A7 EB AD A0", iin = "88 88 8D", tel = "92 A5 AB",
                    moloko = "8C AE AB AE AA AE", ochen = "8E E7 A5 AD EC", dlinnoe = "A4 AB A8 AD AD AE A5",
                    nazvanie = "AD A0 A7 A2 A0 AD A8 A5", tovara = "E2 AE A2 A0 E0 A0", dlya = "A4 AB EF",
                    cheka = "E7 A5 AA A0", itog = "88 92 8E 83", nalichnye = "8D A0 AB A8 E7 AD EB A5",
                    spasibo = "91 AF A0 E1 A8 A1 AE", za = "A7 A0", pokupku = "AF AE AA E3 AF AA E3";
  struct Case {
    std::uint8_t paper;
    // The paddings follow from character counts. The store name has 14 characters: (32 - 14) / 2 =
    // 9 and (42 - 14) / 2 = 14. The total line has 5 + 7 characters, leaving gaps of 20 and 30.
    std::size_t cols, name_pad, iin_pad, tel_pad, total_gap, cash_gap, kaspi_gap, thanks_pad;
    bool long_cut_in_unit;  // 42 columns keep "для чека (ш", 32 cut inside "товара д"
  };
  for (const Case& c : {Case{58, 32, 9, 7, 6, 20, 15, 18, 6, false}, Case{80, 42, 14, 12, 11, 30, 25, 28, 11, true}}) {
    SCOPED_TRACE(int(c.paper));
    const std::string dashes(c.cols, '-');
    Stream s;
    // ESC @ resets the printer and ESC t picks the code page; both must come before any text.
    s.h("1B 40 1B 74 11");
    s.sp(c.name_pad).h(magazin).a(" ").h(kazyna).lf();
    s.sp(c.iin_pad).h(iin).a(": 123456789012").lf();
    s.sp(c.tel_pad).h(tel).a(": +7 701 555 0101").lf();
    s.a("2025-03-01 19:05").lf();
    s.a(dashes).lf();
    s.h(moloko).a(" (").h("AB").a(")").lf();
    // Quantity "2.000" loses its zeros while price and total get two decimals.
    s.a("  2 x 150.00 = 300.00").lf();
    s.a("  xtin: 4870001234567").lf();
    s.h(ochen).a(" ").h(dlinnoe).a(" ").h(nazvanie).a(" ").h(tovara).a(" ");
    // The cut keeps cols - 1 characters and adds "~". At 42 columns that is the 38 of the name
    // plus " (ш"; at 32 it is the first 30 plus "д". The second sale line has no barcode, so no
    // barcode row follows it.
    if (c.long_cut_in_unit)
      s.h(dlya).a(" ").h(cheka).a(" (").h("E8").a("~").lf();
    else
      s.h("A4").a("~").lf();
    s.a("  1 x 1200.00 = 1200.00").lf();
    s.a(dashes).lf();
    s.h(itog).a(":").sp(c.total_gap).a("1500.00").lf();
    s.a(dashes).lf();
    s.h(nalichnye).a(" ").h("3F").sp(c.cash_gap).a("1000.00").lf();
    s.a("Kaspi QR").sp(c.kaspi_gap).a("500.00").lf();
    s.a(dashes).lf();
    s.sp(c.thanks_pad).h(spasibo).a(" ").h(za).a(" ").h(pokupku).a("!").lf();
    // Three line feeds move the last text on before GS V cuts the paper.
    s.h("0A 0A 0A 1D 56 41 00");

    // Created before the call, so that the fallback message is caught.
    log::Capture cap;
    EXPECT_EQ(f::format_receipt(fixture_detail(), fixture_store(), c.paper, text_mode()), s.bytes);
    EXPECT_TRUE(cap.has("[print::formatter] using CP866 text-mode fallback"));
  }
}

TEST(Formatter, LineHelpers) {
  // An odd remainder rounds down: (32 - 5) / 2 gives 13 and (42 - 5) / 2 gives 18.
  EXPECT_EQ(f::center_text("VARNO", 32), std::string(13, ' ') + "VARNO");
  EXPECT_EQ(f::center_text("VARNO", 42), std::string(18, ' ') + "VARNO");
  // Width is counted in characters, not bytes. The text has 19 characters but 35 UTF-8 bytes;
  // counted in bytes it would look wider than the line and get no padding.
  EXPECT_EQ(f::center_text("Спасибо за покупку!", 32), std::string(6, ' ') + "Спасибо за покупку!");
  const std::string forty = "Сорок символов в названии магазина-----!";
  ASSERT_EQ(f::char_count(forty), 40u);
  // Text longer than the line comes back unchanged from center_text; cutting it is the job of
  // truncate_with_tilde, which keeps 31 characters and adds "~" to fill 32.
  EXPECT_EQ(f::center_text(forty, 32), forty);
  EXPECT_EQ(f::truncate_with_tilde(forty, 32), "Сорок символов в названии магаз~");
  // Exactly 10 characters in a width of 10 is not cut.
  EXPECT_EQ(f::truncate_with_tilde("Молоко (л)", 10), "Молоко (л)");
  EXPECT_EQ(f::two_column_line("ИТОГ:", "1500.00", 32), "ИТОГ:" + std::string(20, ' ') + "1500.00");
  // a + b + 1 reaching the width joins by one space, even past the width.
  EXPECT_EQ(f::two_column_line(std::string(24, 'a'), "1500.00", 32), std::string(24, 'a') + " 1500.00");
  // 30 + 1 + 7 = 38 characters: the line overflows the 32 columns, but the amount keeps its
  // digits.
  EXPECT_EQ(f::two_column_line(std::string(30, 'a'), "1500.00", 32), std::string(30, 'a') + " 1500.00");

  struct Num {
    const char* in;
    const char* amount;
    const char* quantity;
  };
  // Amounts round halves away from zero (0.125 to 0.13, -0.125 to -0.13), and a negative that
  // rounds to zero loses its sign. Quantities are not rounded; they just drop trailing zeros and a
  // bare point.
  for (const Num& n : {Num{"1500", "1500.00", "1500"}, Num{"0.125", "0.13", "0.125"}, Num{"-0.125", "-0.13", "-0.125"},
                       Num{"-0.004", "0.00", "-0.004"}, Num{"2.000", "2.00", "2"}, Num{"0.500", "0.50", "0.5"},
                       Num{"12", "12.00", "12"}}) {
    EXPECT_EQ(f::format_receipt_amount(n.in), n.amount) << n.in;
    EXPECT_EQ(f::format_receipt_quantity(n.in), n.quantity) << n.in;
  }
  log::Capture cap;
  // Text that is not a number, even one with a leading blank, is printed as it stands and logged
  // once.
  EXPECT_EQ(f::format_receipt_amount(" 15"), " 15");
  EXPECT_EQ(f::format_receipt_quantity("две"), "две");
  EXPECT_EQ(cap.find("[FIX:receipt-decimal] Cannot format receipt amount").size(), 1u);
  auto q = cap.find("[FIX:receipt-decimal] Cannot format receipt quantity");
  ASSERT_EQ(q.size(), 1u);
  EXPECT_NE(q[0].field("error"), nullptr);
}

TEST(Formatter, SaleTimeIsShownInLocalTime) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  // Fractions of a second are accepted, and a blank may stand in place of T. Hour 25 makes the
  // stamp invalid, so it is not shifted and 25:05 stays on the paper.
  for (const Case& c :
       {Case{"2025-03-01T14:05:09Z", "2025-03-01 19:05"}, Case{"2025-03-01T14:05:09.123Z", "2025-03-01 19:05"},
        Case{"2025-12-31T20:30:00Z", "2026-01-01 01:30"},  // the local date moves too
        Case{"2025-03-01 14:05:09", "2025-03-01 19:05"},
        // Not a time stamp: shown as stored (T as a blank, Z dropped, 16 characters at most).
        Case{"2025-03-01T25:05:09Z", "2025-03-01 25:05"}, Case{"вчера", "вчера"},
        Case{"2025-03-01TZZ", "2025-03-01 "}}) {
    EXPECT_EQ(f::receipt_time(c.stored, utc_plus_5), c.shown) << c.stored;
  }
}

TEST(Formatter, TextModeWritesControlCharactersAndOtherLettersAsQuestionMarks) {
  EXPECT_EQ(f::encode_cp866("Итого"), std::string("\x88\xE2\xAE\xA3\xAE"));
  // The pairs sit at the edges of the code ranges. Small letters are split in two runs, so п is AF
  // but its neighbour р is E0, and Ё and ё lie outside both alphabets at F0 and F1.
  EXPECT_EQ(f::encode_cp866("ЁёАаЯяПпРр"), std::string("\xF0\xF1\x80\xA0\x9F\xEF\x8F\xAF\x90\xE0"));
  // One question mark per character, not per byte: the four-byte emoji gives a single "?".
  EXPECT_EQ(f::encode_cp866("₸ Қ ә 😀 é"), "? ? ? ? ?");
  // The length of 11 is passed because the text holds a NUL, where a plain literal would end. Each
  // control character becomes one "?", so the length stays 11.
  EXPECT_EQ(f::encode_cp866(std::string("A\x1B@B\nC\tD\x7F\0E", 11)), "A?@B?C?D??E");

  // A name with an ESC and a line break prints as one line and sends no printer command.
  auto d = fixture_detail();
  // ESC followed by @ would reset the printer if it reached the paper stream as bytes; here ESC
  // turns into "?" and the harmless @ stays.
  d.lines = {line("Хлеб\x1B@\n", "шт", "1", "1", "1", std::nullopt)};
  Bytes out = f::format_receipt(d, fixture_store(), 58, text_mode());
  const Bytes expected_line = Stream().h("95 AB A5 A1").a("?@? (").h("E8 E2").a(")").lf().bytes;
  EXPECT_NE(std::search(out.begin(), out.end(), expected_line.begin(), expected_line.end()), out.end());
  EXPECT_EQ(std::count(out.begin(), out.end(), 0x1B), 2);  // ESC @ and ESC t, nothing else
}

class FontFiles : public ::testing::Test {
 protected:
  // Puts a font file in the test's own folder and returns its path. The temporary stream is closed
  // at the end of its statement, so the file is complete before the formatter opens it.
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    auto p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // A receipt of exactly 20 lines: three requisites, three sale lines without barcodes, three payments.
  static sales::SaleDetail twenty_lines() {
    sales::SaleDetail d;
    d.sale = {"S", "SH", "3", "2025-03-01T14:05:09Z", false, "completed"};
    // With full_store() the rows add up to 4 of header, 1 date, 3 * 2 for the sale lines, 1 total,
    // 3 payments, 4 dashed rules and 1 of thanks, which is 20.
    for (int i = 0; i < 3; ++i) d.lines.push_back(line("M", "M", "1", "1", "1", std::nullopt));
    for (int i = 0; i < 3; ++i) d.payments.push_back(payment("M", "1"));
    return d;
  }
  // Every field is filled, since an empty one can drop its line and change the count of 20.
  static settings::StoreSettings full_store() { return {"M", "M", "M", "M"}; }
  TempDir dir_;
};

TEST_F(FontFiles, WorkedExampleGeometryAndHeader) {
  auto font = f::Font::parse([] {
    std::string s = example_font();
    return Bytes(s.begin(), s.end());
  }());
  ASSERT_TRUE(font);
  // 384 dots over 32 columns leave 12 dots for each character.
  auto m58 = f::raster_metrics(*font, 384, 32);
  ASSERT_TRUE(m58);
  EXPECT_FLOAT_EQ(m58->scale, 0.02f);
  EXPECT_EQ(m58->line_height, 22u);
  EXPECT_EQ(m58->first_baseline, 16u);
  auto m80 = f::raster_metrics(*font, 576, 42);
  ASSERT_TRUE(m80);
  EXPECT_EQ(m80->line_height, 25u);
  EXPECT_EQ(m80->first_baseline, 19u);

  const auto path = write("example.ttf", example_font());
  struct Case {
    std::uint8_t paper;
    // GS v 0 gives the width in bytes and the height in rows, low byte first. 30 00 is 48 bytes,
    // or 384 dots, and BC 01 is 444 rows = 20 lines * 22 + 4. On 80 mm 48 00 is 72 bytes and F8 01
    // is 504 = 20 * 25 + 4. Width 0 is laid out like 80.
    const char* header;
    std::size_t dots;
    const char* log;
  };
  for (const Case& c :
       {Case{58, "1D 76 30 00 30 00 BC 01", 444u * 48, "[print::formatter] using image rendering 384x444"},
        Case{80, "1D 76 30 00 48 00 F8 01", 504u * 72, "[print::formatter] using image rendering 576x504"},
        Case{0, "1D 76 30 00 48 00 F8 01", 504u * 72, "[print::formatter] using image rendering 576x504"}}) {
    SCOPED_TRACE(int(c.paper));
    log::Capture cap;
    Bytes out = f::format_receipt(twenty_lines(), full_store(), c.paper, {{path}, utc_plus_5});
    // ESC @ (2), the raster header (8), the dots, then feeds and cut (7). No code page command is
    // sent in raster mode.
    ASSERT_EQ(out.size(), 2 + 8 + c.dots + 7);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 10), Stream().h("1B 40").h(c.header).bytes);
    EXPECT_EQ(Bytes(out.end() - 7, out.end()), hex("0A 0A 0A 1D 56 41 00"));
    EXPECT_TRUE(cap.has(c.log));
    EXPECT_TRUE(
        cap.has(fmt::format("[FIX:receipt-decimal] format_receipt store_name=\"M\" paper_width={}", int(c.paper))));
  }
}

TEST_F(FontFiles, GlyphsLandOnTheDotsTheLayoutGives) {
  std::string s = example_font();
  auto font = f::Font::parse(Bytes(s.begin(), s.end()));
  ASSERT_TRUE(font);
  // Line 0 "M?M": M at x=2, the unmapped "?" as the missing glyph at x=14, M at x=26 (baseline 16).
  // Line 1 " M": the space draws nothing, M at x=14 (baseline 38).
  auto img = f::render_lines(*font, {"M?M", " M"}, 384, 32);
  ASSERT_TRUE(img);
  ASSERT_EQ(img->height, 2u * 22 + 4);
  // Starts all white (255) and paints just the expected glyph boxes black, so comparing the whole
  // image also catches stray dots.
  std::vector<std::uint8_t> expected(384u * img->height, 255);
  // The upper bounds are exclusive, so block(4, 12, ...) covers dots 4 to 11.
  auto block = [&](int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) expected[y * 384 + x] = 0;
  };
  block(4, 12, 2, 16);   // M: (100..500) * 0.02 + 2, baseline 16 - 700 * 0.02
  block(18, 22, 9, 16);  // missing glyph: (200..400) * 0.02 + 14, 350 * 0.02 above the baseline
  block(28, 36, 2, 16);
  block(16, 24, 24, 38);
  EXPECT_EQ(img->dots, expected);

  Bytes packed;
  f::append_raster(packed, *img);
  // 384 dots pack into 48 bytes a row, after the 8-byte header.
  ASSERT_EQ(packed.size(), 8u + 48 * img->height);
  // Row 2: dots 4..11 black -> byte 0 = 0000 1111, byte 1 = 1111 0000; dots 28..35 -> bytes 3 and 4.
  const std::uint8_t* row2 = packed.data() + 8 + 2 * 48;
  // Byte 2 stays 00 because the missing glyph starts at row 9, below this row.
  EXPECT_EQ(Bytes(row2, row2 + 6), hex("0F F0 00 0F F0 00"));
}

TEST_F(FontFiles, FirstReadableFileDecides) {
  const auto valid = write("valid.ttf", example_font());
  const auto garbage = write("garbage.ttf", "this is not a font at all");
  const auto flat = write("flat.ttf", example_font(0, 0));  // parses, but has no height
  const auto missing = dir_ / "missing.ttf";
  const auto folder = dir_.path();  // cannot be read as a file
  // Both modes begin with ESC @; the command after it, GS v 0 or ESC t, tells which one was taken.
  const Bytes raster = hex("1B 40 1D 76 30 00"), text = hex("1B 40 1B 74 11");
  struct Case {
    const char* name;
    std::vector<std::filesystem::path> files;
    const Bytes& starts;
  };
  // Files that cannot be read are passed over, but the first one that can be read ends the search.
  // If it does not parse or has no height the receipt falls back to text, and the valid font after
  // it is not tried.
  for (const Case& c :
       {Case{"missing, garbage, valid", {missing, garbage, valid}, text},
        Case{"missing, valid", {missing, valid}, raster}, Case{"folder, valid", {folder, valid}, raster},
        Case{"no usable size, valid", {flat, valid}, text}, Case{"none readable", {missing, missing}, text},
        Case{"empty list", {}, text}}) {
    SCOPED_TRACE(c.name);
    Bytes out = f::format_receipt(fixture_detail(), fixture_store(), 58, {c.files, utc_plus_5});
    // Checked first, because the next line would otherwise read past the end of a short stream.
    ASSERT_GE(out.size(), c.starts.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + c.starts.size()), c.starts);
  }
}

TEST_F(FontFiles, TallRasterIsSentInBands) {
  // 8 fixed lines + 1493 sale lines of two rows = 2994 lines: 2994 * 22 + 4 = 65872 rows > 65535.
  sales::SaleDetail d;
  d.sale = {"S", "SH", "1", "2025-03-01T14:05:09Z", false, "completed"};
  d.lines.assign(1493, line("M", "M", "1", "1", "1", std::nullopt));
  Bytes out = f::format_receipt(d, {}, 58, {{write("example.ttf", example_font())}, utc_plus_5});
  // The height field has 16 bits, so one block holds at most 65535 rows; the other 65872 - 65535 =
  // 337 go in a second block with its own header. The reset and the cut still appear once each.
  ASSERT_EQ(out.size(), 2 + (8 + 65535u * 48) + (8 + 337u * 48) + 7);
  EXPECT_EQ(Bytes(out.begin() + 2, out.begin() + 10), hex("1D 76 30 00 30 00 FF FF"));
  // Skips ESC @ (2), the first header (8) and the first band's dots.
  auto second = out.begin() + 10 + 65535 * 48;
  EXPECT_EQ(Bytes(second, second + 8), hex("1D 76 30 00 30 00 51 01"));

  // Small bands: rows keep their order and each block carries its own height.
  f::GrayImage img{16, 5, std::vector<std::uint8_t>(16 * 5, 255)};
  // A diagonal, black at dot r of row r, so each row has a byte of its own (80, 40, 20, 10, 08)
  // and a swapped or lost row shows.
  for (int r = 0; r < 5; ++r) img.dots[r * 16 + r] = 0;
  Bytes banded;
  // At most 2 rows per block: 5 rows go out as 2, 2 and 1.
  f::append_raster(banded, img, 2);
  EXPECT_EQ(banded, Stream()
                        .h("1D 76 30 00 02 00 02 00 80 00 40 00")
                        .h("1D 76 30 00 02 00 02 00 20 00 10 00")
                        .h("1D 76 30 00 02 00 01 00 08 00")
                        .bytes);
}

TEST(Formatter, SystemFontsDrawKazakhLettersInRaster) {
  const auto files = platform::receipt_font_files();
  // The fonts come from the system, so a machine without the first one skips the test instead of
  // failing it.
  if (!std::filesystem::exists(files[0])) GTEST_SKIP() << "fonts-dejavu-core is not installed: " << files[0];
  log::Capture cap;
  Bytes out = f::format_receipt(fixture_detail(), fixture_store(), 80, {files, utc_plus_5});
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), hex("1B 40 1D 76 30 00"));
  // The height is left out since it depends on the installed font.
  EXPECT_TRUE(cap.has("[print::formatter] using image rendering 576x", true));
}

}  // namespace
}  // namespace varno::test
