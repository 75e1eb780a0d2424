
                document.addEventListener('click', function(e) {
                    var link = e.target.closest('a[target=_blank]');
                    if (link) {
                        e.preventDefault();
                        link.removeAttribute('target');
                        link.click();
                    }
                });
            
