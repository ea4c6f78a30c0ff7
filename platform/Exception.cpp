/*
 * Stores the message text every exception carries.
 */
#include "Exception.h"

#include <utility>

// By value, so a temporary's text is moved, not copied.
Exception::Exception(std::string Message) : FMessage(std::move(Message)) {}
