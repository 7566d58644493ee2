#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Quib {

// A value of a descriptor command: a single word or a parenthesised list.
class DataElement {
 public:
  explicit DataElement(bool list) : isList(list) {}
  virtual ~DataElement();
  // A deep copy on the heap; the caller owns it.
  virtual DataElement* Clone() const = 0;

  bool isList;

 protected:
  DataElement(const DataElement&) = default;
  DataElement& operator=(const DataElement&) = default;
};

class SingleDataElementW : public DataElement {
 public:
  SingleDataElementW() : DataElement(false) {}
  explicit SingleDataElementW(const std::wstring& value) : DataElement(false), text(value) {}
  DataElement* Clone() const override;

  std::wstring text;
};

// Owns its elements.
class ListDataElement : public DataElement {
 public:
  ListDataElement() : DataElement(true) {}
  ListDataElement(const ListDataElement& other);
  ListDataElement& operator=(const ListDataElement& other);
  ~ListDataElement() override;
  DataElement* Clone() const override;

  // Destroys every element and empties the list.
  void Clear();

  std::vector<DataElement*> elements;
};

// Reads a descriptor file: commands ended by ';', '#' comment lines, quoted
// strings with backslash escapes and nested lists. The deriving class runs
// the commands and owns the definitions it puts into defineMap.
class DescParserW {
 public:
  using DefineMap = std::map<std::wstring, DataElement*>;

  DescParserW();
  virtual ~DescParserW();
  DescParserW(const DescParserW&) = delete;
  DescParserW& operator=(const DescParserW&) = delete;

  // Keeps the text as the error and answers false.
  virtual bool ReportError(const std::wstring& text);
  // The definition of a name (any case), or null.
  virtual DataElement* FindDefine(const std::wstring& name);
  // Runs one command whose first element is the command word; false stops
  // the load after the error was reported.
  virtual bool ExecuteCommand(ListDataElement& command) = 0;

  // True when the file was read and every command ran.
  bool LoadDescriptor(const std::string& fileName);
  bool ParseCommand(const std::wstring& text);
  bool ParseToList(const std::wstring& text, ListDataElement* list, bool isSubList = false,
                   size_t* position = nullptr);
  std::wstring Unquote(const std::wstring& text);
  bool IsImmediate(const std::wstring& text);
  std::wstring ElementToText(const DataElement* element);
  bool ResolveList(const ListDataElement* source, ListDataElement* destination);

  bool GetStringValue(const DataElement* element, std::wstring& out);
  bool GetStringValues(const DataElement* element, std::vector<std::wstring>& out);
  bool GetListValue(const DataElement* element, ListDataElement& out);
  bool GetIntValues(const DataElement* element, std::vector<int>& out);
  bool GetDoubleValues(const DataElement* element, std::vector<double>& out);

  // Bit 0: a ';' outside quotes ends a command.
  int options = 1;
  std::wstring error;
  // Line where the command being read or run starts; 0 outside a load.
  int currentLine = 0;
  std::wstring currentCommand;
  // Upper-case name to definition.
  DefineMap defineMap;

  // Lists nest at most this deep: values are copied, resolved and destroyed
  // recursively, so a deeper list in a damaged file would exhaust the stack.
  static constexpr int kMaxListDepth = 256;

 private:
  int listDepth_ = 0;
};

}  // namespace Quib
