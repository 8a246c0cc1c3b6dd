// Attribute_value: the host's typed value of an image attribute (unset, a
// number of one of the C types, or a text). Attribute expressions produce it;
// the information text formats it by its type.
#pragma once

#include <string>
#include <string_view>

class Attribute_value {
 public:
  // Type numbers. Integer types 1-8 and the two floating-point types 9-10
  // are numbers; 11 and 13-16 hold a text. 12 is not used.
  static constexpr int unset_type = 0;
  static constexpr int int8_type = 1;
  static constexpr int uint8_type = 2;
  static constexpr int int16_type = 3;
  static constexpr int uint16_type = 4;
  static constexpr int int32_type = 5;   // int
  static constexpr int uint32_type = 6;  // unsigned int
  static constexpr int long_type = 7;    // long
  static constexpr int ulong_type = 8;   // unsigned long
  static constexpr int float_type = 9;
  static constexpr int double_type = 10;
  static constexpr int text_type = 11;
  static constexpr int date_type = 13;       // DICOM DA text, shown as it is
  static constexpr int time_type = 14;       // DICOM TM text, shown as it is
  static constexpr int date_time_type = 15;  // DICOM DT text, shown as it is
  static constexpr int long_text_type = 16;  // DICOM ST/LT/UT text

  Attribute_value() = default;
  Attribute_value(int value);
  Attribute_value(unsigned value);
  Attribute_value(long value);
  Attribute_value(unsigned long value);
  Attribute_value(float value);
  Attribute_value(double value);
  Attribute_value(const char* text);  // null gives an unset value
  Attribute_value(std::string text);

  int get_type() const { return type_m; }
  bool is_set() const { return type_m != unset_type; }
  bool is_integer() const { return type_m >= int8_type && type_m <= ulong_type; }
  bool is_number() const { return type_m >= int8_type && type_m <= double_type; }
  bool is_text() const;

  // Numbers in a wider C type (floating-point values truncated and
  // saturated for get_long/get_ulong); 0 for texts and unset values.
  long get_long() const;
  unsigned long get_ulong() const;
  double get_double() const;

  // The value as text: texts as they are, integers in decimal, floating-point
  // values in the shortest form that reads back the same; "" when unset.
  void get_string(std::string& text) const;
  std::string get_string() const;

  // Sets the value of `type` from its text. Numbers must fill the whole text
  // (blanks at both ends allowed, as DICOM pads them) and fit the type;
  // otherwise, and for an unknown type, the value becomes unset and the
  // result is 0. 1 when a value was stored.
  int put_string(std::string_view text, int type);

  void clear();
  bool operator==(const Attribute_value& other) const = default;

 private:
  int type_m = unset_type;
  long long integer_m = 0;            // types 1-7
  unsigned long long unsigned_m = 0;  // type 8
  double real_m = 0.0;                // types 9-10 (9 holds a float's value)
  std::string text_m;                 // text types
};
