# SPDX-License-Identifier: GPL-3.0-or-later
# ZELMORA_SANITIZE: empty, "address,undefined" or "thread".
set(ZELMORA_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread")

if(ZELMORA_SANITIZE)
    add_compile_options(-fsanitize=${ZELMORA_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${ZELMORA_SANITIZE})
    if(ZELMORA_SANITIZE MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()
