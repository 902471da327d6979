// SPDX-License-Identifier: MIT
#pragma once

// The dialogue's texts as the tests expect them, written out here on their
// own rather than taken from the program, so a changed byte there shows.

#include <string_view>

// Holds the fixed pieces that descriptor_test.cpp joins in dialogue order into a whole expected
// output, compared byte for byte, so each tab, line end and space before a line end counts as much
// as the words.
constexpr std::string_view welcome = "\n\n\n\tWelcome to Degreeswapper! I will help you convert between Fahrenheit and celsius\n";
// Kept apart from the welcome because an invalid menu answer brings back the menu alone, while a
// repeated conversion starts again with both.
constexpr std::string_view menu = "\n\n\tIf you would like to convert from Fahrenheit to Celsius please press a, or if you \n"
                                  "\twould like to convert from Celsius to Fahrenheit please press b\n\n";
constexpr std::string_view invalid_menu_answer = "\n\n\tInvalid Input\n\n";
constexpr std::string_view fahrenheit_prompt = "\n\n\tPlease Input the temperature value your would like to convert from Fahrenheit to \n\tCelsius\n\n";
constexpr std::string_view celsius_prompt = "\n\n\tPlease Input the temperature value your would like to convert from Celsius to \n\tFahrenheit\n\n";
// The degree sign takes two bytes in UTF-8, so size() is larger than the number of signs shown.
constexpr std::string_view fahrenheit_range_message = "\n\n\tplease select a temperature between 9941° and -458° Fahrenheit\n\n";
constexpr std::string_view celsius_range_message = "\n\n\tplease select a temperature between 5505° and -273° Celsius\n\n";
constexpr std::string_view repeat_question = "\n\n\tIf you would like to Repeat the program, please Press y, otherwise, press n to \n\tend the program!\n\n";
constexpr std::string_view invalid_repeat_answer = "\n\n\tInvalid Input, please either choose to repeat the program or not\n\n";
// Ends without a line end: an output file one byte too small loses the final exclamation mark.
constexpr std::string_view farewell = "\n\n\t\tFun Fact: The highest temperature you can input into Degreeswapper is the \n"
                                      "\t\ttemperature of the Sun, and the coldest temperature you can input into \n"
                                      "\t\tDegreeswapper is the Temperature of the Boomerang Nebula (The coldest Place \n"
                                      "\t\tin the universe)\n\n\tThanks for using Degreeswapper!";
