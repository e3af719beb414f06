// A record's fields declared once: a table of JSON name and member, in the record's order, from which its
// JSON writer, its JSON reader and (where the columns come in the same order) its row reader follow. The
// kind of each field comes from the member's type, so the table cannot disagree with the struct. Records
// with nested records or computed members keep hand-written forms.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "cmd/args.h"
#include "db/sqlite.h"

namespace varno::cmd {

template <class R, class M>
struct Field {
  using type = M;
  std::string_view name;
  M R::*member;
};

template <class R, class M>
constexpr Field<R, M> field(std::string_view name, M R::*member) {
  return {name, member};
}

template <class... F>
struct Fields {
  std::tuple<F...> list;
};

template <class... F>
constexpr Fields<F...> fields(F... list) {
  return {{list...}};
}

namespace record_detail {

template <class M>
constexpr FieldKind kind_of() {
  if constexpr (std::is_same_v<M, std::string>)
    return FieldKind::Text;
  else if constexpr (std::is_same_v<M, std::optional<std::string>>)
    return FieldKind::OptText;
  else if constexpr (std::is_same_v<M, bool>)
    return FieldKind::Flag;
  else if constexpr (std::is_same_v<M, std::optional<bool>>)
    return FieldKind::OptFlag;
  else if constexpr (std::is_same_v<M, std::uint8_t>)
    return FieldKind::U8;
  else if constexpr (std::is_same_v<M, std::optional<std::uint8_t>>)
    return FieldKind::OptU8;
  else if constexpr (std::is_same_v<M, std::int64_t>)
    return FieldKind::I64;
  else if constexpr (std::is_same_v<M, std::optional<std::int64_t>>)
    return FieldKind::OptI64;
  else
    static_assert(!sizeof(M), "a record field is a text, flag or integer, or an optional one");
}

template <class M>
void read_value(const RecordReader& r, std::size_t i, M& out) {
  if constexpr (std::is_same_v<M, std::string>)
    out = r.text(i);
  else if constexpr (std::is_same_v<M, std::optional<std::string>>)
    out = r.opt_text(i);
  else if constexpr (std::is_same_v<M, bool>)
    out = r.flag(i);
  else if constexpr (std::is_same_v<M, std::optional<bool>>)
    out = r.opt_flag(i);
  else if constexpr (std::is_same_v<M, std::uint8_t>)
    out = r.u8(i);
  else if constexpr (std::is_same_v<M, std::optional<std::uint8_t>>)
    out = r.opt_u8(i);
  else if constexpr (std::is_same_v<M, std::int64_t>)
    out = r.i64(i);
  else
    out = r.opt_i64(i);
}

template <class M>
void read_column(const db::Statement& st, int col, M& out) {
  if constexpr (std::is_same_v<M, std::string>)
    out = st.text(col);
  else if constexpr (std::is_same_v<M, std::optional<std::string>>)
    out = st.opt_text(col);
  else if constexpr (std::is_same_v<M, bool>)
    out = st.flag(col);
  else if constexpr (std::is_same_v<M, std::int64_t>)
    out = st.int64(col);
  else if constexpr (std::is_same_v<M, std::optional<std::int64_t>>)
    out = st.opt_int64(col);
  else
    static_assert(!sizeof(M), "no column reader for this field's type");
}

template <class M>
nlohmann::ordered_json json_value(const M& v) {
  if constexpr (requires { v.has_value(); }) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
  } else {
    return nlohmann::ordered_json(v);
  }
}

}  // namespace record_detail

// The record as a JSON object: every field in table order, an absent optional as null. The members go
// straight to the end of the object (a list writes thousands of records, and looking each name up before
// adding it cost as much as the rest of the list's JSON).
template <class R, class... F>
nlohmann::ordered_json write_record(const R& record, const Fields<F...>& table) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  auto& members = out.get_ref<nlohmann::ordered_json::object_t&>();
  members.reserve(sizeof...(F));
  std::apply(
      [&](const auto&... f) { (members.emplace_back(f.name, record_detail::json_value(record.*(f.member))), ...); },
      table.list);
  return out;
}

// The record from a JSON object (by field name) or array (by position), with RecordReader's checks and
// texts; `struct_name` is the name those texts give it. Throws ValueError.
template <class R, class... F>
R read_record(const json& v, std::string_view struct_name, const Fields<F...>& table) {
  const std::array<FieldSpec, sizeof...(F)> specs = std::apply(
      [](const auto&... f) {
        return std::array<FieldSpec, sizeof...(F)>{
            FieldSpec{f.name, record_detail::kind_of<typename std::remove_cvref_t<decltype(f)>::type>()}...};
      },
      table.list);
  RecordReader reader(v, struct_name, specs);
  R out{};
  std::size_t i = 0;
  std::apply([&](const auto&... f) { (record_detail::read_value(reader, i++, out.*(f.member)), ...); }, table.list);
  return out;
}

// The record from a row whose columns, from `first` on, come in table order.
template <class R, class... F>
R read_row(const db::Statement& st, int first, const Fields<F...>& table) {
  R out{};
  int col = first;
  std::apply([&](const auto&... f) { (record_detail::read_column(st, col++, out.*(f.member)), ...); }, table.list);
  return out;
}

}  // namespace varno::cmd
