#pragma once
// Reading a multipart/form-data body into its parts.
#include <string>
#include <string_view>
#include <vector>

#include "host/upload_form.h"

// Most parts a form may have; the program sends about a dozen.
inline constexpr std::size_t kMaxFormParts = 100;

// The boundary of a "multipart/form-data; boundary=..." content type
// (quoted or not), or empty when the type is another one or has none.
std::string FormBoundary(std::string_view contentType);

// The parts of the body. False, with a reason, for anything that is not a
// complete form: no boundary, no first or closing delimiter, a part without
// headers or without a quoted name, more than kMaxFormParts parts.
bool ParseMultipartForm(std::string_view contentType, std::string_view body, std::vector<TFormPart>& parts,
                        std::string& error);
